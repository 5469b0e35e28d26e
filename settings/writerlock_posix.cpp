#include "writerlock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock file, opened for this user alone: a folder and a file of this user's that no
// other may open. -1 when there is none.
int openLockFile(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return -1;
    struct stat status = {};
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return -1;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Made by another tool with the usual mode, it is made the user's alone.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        ((status.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// "trelmo-ctl (process 4242)", as the holder wrote it into the lock file.
QString holderOf(int fd)
{
    char bytes[256];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    const QList<QByteArray> lines = QByteArray(bytes, got > 0 ? int(got) : 0).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    if (!isNumber || pid <= 0)
        return QStringLiteral("another program");
    const QString program = QString::fromUtf8(lines.value(1));
    return QStringLiteral("%1 (process %2)")
        .arg(program.isEmpty() ? QStringLiteral("a program") : program)
        .arg(pid);
}

// Who holds the lock, for whoever waits for it.
void noteHolder(int fd)
{
    const QByteArray program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    const QByteArray line = QByteArray::number(qint64(::getpid())) + '\n' + program + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(fd, line.constData(), size_t(line.size()), 0);
}

// Whether fd is still the file at path: one that its holder removed on letting go locks
// nothing any more.
bool isStillThere(int fd, const QByteArray &path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

QString WriterLock::folderKey(const QString &path)
{
    const QFileInfo file(path);
    const QString target = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), &folder) != 0)
        return {};
    return QStringLiteral("%1-%2").arg(quint64(folder.st_dev), 0, 16).arg(quint64(folder.st_ino));
}

WriterLock::WriterLock(const QString &path, const std::function<bool()> &giveUp)
{
    const QString lockPath = lockFilePath(path);
    m_fd = lockPath.isEmpty() ? -1 : openLockFile(lockPath);
    if (m_fd < 0) {
        m_held = true;
        return;
    }
    const QDeadlineTimer deadline(WaitMs);
    int error = 0;
    const QByteArray name = QFile::encodeName(lockPath);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            if (!isStillThere(m_fd, name)) {
                ::close(m_fd);
                m_fd = openLockFile(lockPath);
                if (m_fd < 0) {
                    m_held = true;
                    return;
                }
                continue;
            }
            m_held = true;
            m_lockPath = name;
            noteHolder(m_fd);
            return;
        }
        error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || deadline.hasExpired() ||
            (giveUp && giveUp()))
            break;
        QThread::msleep(20);
    }
    // Not a lock of ours: none of it is left to release. A file system without locks does
    // not stop the save.
    m_held = error != EWOULDBLOCK && error != EINTR;
    if (!m_held)
        m_holder = holderOf(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

// Removed while still held, so that no lock files pile up: whoever waits on the removed
// file finds it gone once it has the lock, and opens the name anew.
void WriterLock::release()
{
    if (m_fd >= 0) {
        if (!m_lockPath.isEmpty())
            ::unlink(m_lockPath.constData());
        ::close(m_fd);
    }
    m_fd = -1;
    m_lockPath.clear();
}
