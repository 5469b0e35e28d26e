#include "portlock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands at a name instead of a regular file.
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

} // namespace

std::optional<QByteArray> PortLock::read(const QString &path, qint64 most, QString *unusable)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO or a device could wait, or do something.
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode)) {
        *unusable = kindOf(status.st_mode);
        return std::nullopt;
    }
    // And checked again on the open file, in case another took the name's place meanwhile.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES)
            *unusable = QStringLiteral("a file that you may not read");
        else if (errno == ELOOP)
            *unusable = kindOf(S_IFLNK);
        return std::nullopt;
    }
    QByteArray content;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *unusable = kindOf(status.st_mode);
    } else {
        content.resize(most);
        qint64 got = 0;
        while (got < most) {
            const ssize_t now = ::read(fd, content.data() + got, size_t(most - got));
            if (now < 0 && errno == EINTR)
                continue;
            if (now <= 0)
                break;
            got += now;
        }
        content.truncate(got);
    }
    ::close(fd);
    if (!unusable->isEmpty())
        return std::nullopt;
    return content;
}

bool PortLock::isRunning(qint64 pid)
{
    // EPERM: the process is there, it belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool PortLock::lockDevice(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // A device or file system without such locks does not stop the open.
        if (errno != EINTR)
            return errno != EWOULDBLOCK;
    }
}

int PortLock::probeFolder(const QString &lockPath)
{
    // A file of the lock file's size, made and removed again under a name no program looks
    // for, meets every cause the lock file itself would: rights, a full or read-only file
    // system, no descriptor left.
    const QString probe = QFileInfo(lockPath).path() + QStringLiteral("/.") +
                          QFileInfo(lockPath).fileName() +
                          QStringLiteral(".probe-%1").arg(getpid());
    const QByteArray probePath = QFile::encodeName(probe);
    const int fd = ::open(probePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    const QByteArray content = QByteArray::number(qint64(getpid())).rightJustified(10) + '\n';
    int cause = 0;
    if (::write(fd, content.constData(), size_t(content.size())) != content.size())
        cause = errno != 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    ::unlink(probePath.constData());
    return cause;
}
