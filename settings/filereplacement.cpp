#include "filereplacement.h"

#include "regularfile.h"
#include "userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString unchanged()
{
    return QStringLiteral("The file as it was before is unchanged.");
}

QString noFileWritten()
{
    return QStringLiteral("No file was written.");
}

QString failure(const QString &reason, const QString &left)
{
    return reason + QStringLiteral("\n\n") + left;
}

// What the name holds after a failed write that left it alone.
QString leftAlone(const QString &path)
{
    return QFileInfo::exists(path) ? unchanged() : noFileWritten();
}

// The permission bits of a file; QFileInfo's "user" bits say what this process may do, and
// for root they grant writing to any file.
constexpr QFileDevice::Permissions ModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// QSaveFile gives the new file the old one's permissions, but with the "user" bits, which
// make a read-only file writable when root saves it.
bool keepPermissions(QSaveFile &file, const QString &path)
{
    const QFileInfo old(path);
    if (!old.exists())
        return true;
    const QFileDevice::Permissions wanted = old.permissions() & ModeBits;
    return (file.permissions() & ModeBits) == wanted || file.setPermissions(wanted);
}

#ifdef Q_OS_UNIX

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Under a file-size limit, the system refuses a write beyond it and sends SIGXFSZ, which ends
// the program unless it is ignored. Ignored while saving, such a write fails like any other.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_saved = sigaction(SIGXFSZ, &ignore, &m_old) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_saved)
            sigaction(SIGXFSZ, &m_old, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_old = {};
    bool m_saved = false;
};

// Writes all of bytes at offset 0; 0 or the errno of the write that failed.
int writeAllAtStart(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}

// The bytes written and on the disk, the file cut to their length; 0 or the errno.
int putWhole(int fd, const QByteArray &bytes)
{
    if (const int error = writeAllAtStart(fd, bytes))
        return error;
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0)
        return errno;
    return 0;
}

// The whole of an open file, or std::nullopt with *error set.
std::optional<QByteArray> readWhole(int fd, int *error)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = errno;
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        bytes.append(chunk, got);
    }
}

// A file of its own in the recovery folder, never one that is there already, holding bytes
// on the disk; its path, or empty with *error set.
QString keepRecoveryCopy(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = FileReplacement::recoveryFolder(error);
    if (folder.isEmpty())
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QFileInfo(path).fileName() + QLatin1Char('-') + stamp;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString copy = QDir(folder).filePath(
            attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt));
        const int fd = ::open(QFile::encodeName(copy).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        int failed = fd < 0 ? errno : putWhole(fd, bytes);
        if (fd >= 0 && ::close(fd) != 0 && !failed)
            failed = errno;
        if (!failed)
            return copy;
        if (fd >= 0)
            ::unlink(QFile::encodeName(copy).constData());
        *error = QStringLiteral("No recovery copy could be made in %1: %2")
                     .arg(QDir::toNativeSeparators(folder), systemError(failed));
        return QString();
    }
    *error = QStringLiteral("No recovery copy could be made in %1: too many copies there.")
                 .arg(QDir::toNativeSeparators(folder));
    return QString();
}

// Writes the file in place, keeping the old bytes in a recovery copy first and putting them
// back when the write fails.
bool writeInPlace(const QString &path, const QByteArray &bytes, QString *error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = failure(systemError(errno), unchanged());
        return false;
    }
    struct stat status = {};
    int readError = 0;
    std::optional<QByteArray> old;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        readError = EINVAL;
    else
        old = readWhole(fd, &readError);
    QString copyError;
    const QString copy = old ? keepRecoveryCopy(path, *old, &copyError) : QString();
    if (copy.isEmpty()) {
        ::close(fd);
        const QString why =
            old ? copyError
                : QStringLiteral("It cannot be read, so no recovery copy can be made: %1")
                      .arg(systemError(readError));
        *error =
            failure(QStringLiteral("The folder takes no new file, and the file is not written in "
                                   "place without a copy of it. ") +
                        why,
                    unchanged());
        return false;
    }
    const int writeError = putWhole(fd, bytes);
    // The old bytes fit where they were: the file's blocks are still its own.
    const bool restored = writeError && putWhole(fd, *old) == 0;
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if ((!writeError || restored) && !closeError) {
        ::unlink(QFile::encodeName(copy).constData());
        if (!writeError)
            return true;
        *error = failure(systemError(writeError), unchanged());
        return false;
    }
    *error = failure(systemError(writeError ? writeError : closeError),
                     QStringLiteral("The file may be incomplete; the file as it was before is "
                                    "kept in %1.")
                         .arg(QDir::toNativeSeparators(copy)));
    return false;
}

// Gives the new file the old one's owner and group. Only root may give a file away, and a
// user only to a group of their own: where that is refused the new file is the user's, as
// with any program that saves by renaming. False when the system fails otherwise.
bool keepOwner(QSaveFile &file, const QString &path)
{
    struct stat old = {};
    struct stat now = {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0)
        return true; // a new file
    if (::fstat(file.handle(), &now) != 0)
        return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    return ::fchown(file.handle(), old.st_uid, old.st_gid) == 0 || errno == EPERM;
}

#endif

bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

namespace FileReplacement {

QString recoveryFolder(QString *error)
{
    const QString cache = UserFolders::cacheFolder(error);
    if (cache.isEmpty())
        return QString();
    const QString folder = QDir(cache).filePath(QStringLiteral("recovery"));
    if (!QDir().mkpath(folder)) {
        *error =
            QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool writeToOutput(int fd, const QByteArray &bytes, QString *error)
{
#ifdef Q_OS_UNIX
    const FileSizeSignalIgnored fileSizeSignalIgnored;
#endif
    QFile output;
    if (output.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle)) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 written = output.write(bytes.constData() + done, bytes.size() - done);
            if (written <= 0)
                break;
            done += written;
        }
        if (done == bytes.size())
            return true;
    }
    *error = output.errorString();
    return false;
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    if (!error)
        error = &reason;
    if (const std::optional<QString> refusal = RegularFile::refusalToReplace(path)) {
        *error = failure(*refusal, unchanged());
        return false;
    }
#ifdef Q_OS_UNIX
    const FileSizeSignalIgnored fileSizeSignalIgnored;
#endif
    // Unbuffered, so that a failed write is seen by QSaveFile itself: Qt 6.4's commit() misses
    // a failure while flushing its own buffer (a full disk) and puts the cut file in the old
    // one's place. A short write is followed by one that fails and says why.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
#ifdef Q_OS_UNIX
        // A folder the user may not write can hold a file the user may.
        if (QFileInfo(path).isFile())
            return writeInPlace(path, bytes, error);
#endif
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
#ifdef Q_OS_UNIX
    if (!keepOwner(file, path)) {
        *error = failure(QStringLiteral("The new file cannot be given the old one's owner: %1")
                             .arg(systemError(errno)),
                         leftAlone(path));
        return false;
    }
#endif
    if (!keepPermissions(file, path) || !writeAll(file, bytes)) {
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
#ifdef Q_OS_UNIX
    // QSaveFile syncs before the rename but does not look at the result: a file the disk
    // did not take must not replace the old one.
    if (::fdatasync(file.handle()) != 0) {
        const int syncError = errno;
        file.cancelWriting();
        *error = failure(QStringLiteral("The file could not be written to the disk: %1")
                             .arg(systemError(syncError)),
                         leftAlone(path));
        return false;
    }
#endif
    if (!file.commit()) {
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
    return true;
}

} // namespace FileReplacement
