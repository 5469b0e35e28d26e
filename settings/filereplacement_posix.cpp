#include "filereplacement.h"
#include "savesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SaveSystem::failure;
using SaveSystem::systemError;
using SaveSystem::unchanged;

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
// on the disk: its path, or nothing with *error set.
std::optional<QString> keepRecoveryCopy(const QString &path, const QByteArray &bytes,
                                        const struct stat &original, QString *error)
{
    const std::optional<QString> recovery = FileReplacement::recoveryFolder(error);
    if (!recovery)
        return std::nullopt;
    const QString &folder = *recovery;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QFileInfo(path).fileName() + QLatin1Char('-') + stamp;
    FileReplacement::keepNewestRecoveryCopies(QFileInfo(path).fileName());
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString copy =
            QDir(folder).filePath(
                (attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt))) +
            QLatin1String(FileReplacement::InProgress);
        const int fd = ::open(QFile::encodeName(copy).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        // Readable by no one the file itself is not readable by; the folder is the user's.
        if (fd >= 0) {
            [[maybe_unused]] const int given = ::fchown(fd, original.st_uid, original.st_gid);
            [[maybe_unused]] const int moded = ::fchmod(fd, (original.st_mode & 07777) | 0600);
        }
        int failed = fd < 0 ? errno : putWhole(fd, bytes);
        if (fd >= 0 && ::close(fd) != 0 && !failed)
            failed = errno;
        if (!failed)
            return copy;
        if (fd >= 0)
            ::unlink(QFile::encodeName(copy).constData());
        *error = QStringLiteral("No recovery copy could be made in %1: %2")
                     .arg(QDir::toNativeSeparators(folder), systemError(failed));
        return std::nullopt;
    }
    *error = QStringLiteral("No recovery copy could be made in %1: too many copies there.")
                 .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

} // namespace

bool SaveSystem::writeInPlace(const QString &path, const QByteArray &bytes, QString *error)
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
    const std::optional<QString> kept =
        old ? keepRecoveryCopy(path, *old, status, &copyError) : std::nullopt;
    if (!kept) {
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
    const QString copy = *kept;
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
                         .arg(QDir::toNativeSeparators(FileReplacement::keptCopy(copy))));
    return false;
}

// Only root may give a file away, and a user only to a group of their own: where that is
// refused the new file is the user's, as with any program that saves by renaming.
bool SaveSystem::keepOwner(QSaveFile &file, const QString &path, QString *error)
{
    struct stat old = {};
    struct stat now = {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0)
        return true; // a new file
    if (::fstat(file.handle(), &now) == 0 &&
        ((now.st_uid == old.st_uid && now.st_gid == old.st_gid) ||
         ::fchown(file.handle(), old.st_uid, old.st_gid) == 0 || errno == EPERM))
        return true;
    *error = QStringLiteral("The new file cannot be given the old one's owner: %1")
                 .arg(systemError(errno));
    return false;
}

void SaveSystem::giveOwnerOf(const QString &original, const QString &path)
{
    struct stat old = {};
    if (::stat(QFile::encodeName(original).constData(), &old) == 0) [[maybe_unused]]
        const int given = ::chown(QFile::encodeName(path).constData(), old.st_uid, old.st_gid);
}

bool SaveSystem::syncToDisk(QSaveFile &file, QString *error)
{
    if (::fdatasync(file.handle()) == 0)
        return true;
    *error =
        QStringLiteral("The file could not be written to the disk: %1").arg(systemError(errno));
    return false;
}

bool SaveSystem::mayWriteInPlace(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Under a file-size limit, the system refuses a write beyond it and sends SIGXFSZ, which ends
// the program unless it is ignored. Ignored while saving, such a write fails like any other.
struct SaveSystem::FileSizeSignalIgnored::Saved
{
    struct sigaction old = {};
};

SaveSystem::FileSizeSignalIgnored::FileSizeSignalIgnored() : m_saved(std::make_unique<Saved>())
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &m_saved->old) != 0)
        m_saved.reset();
}

SaveSystem::FileSizeSignalIgnored::~FileSizeSignalIgnored()
{
    if (m_saved)
        sigaction(SIGXFSZ, &m_saved->old, nullptr);
}
