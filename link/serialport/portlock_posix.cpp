#include "portlock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

bool PortLock::isRunning(qint64 pid)
{
    // EPERM: the process is there, it belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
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
