#include "portlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// The folders QSerialPort looks at for lock files, in its order.
QStringList lockFolders()
{
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
QString lockFileName(const QString &devicePath)
{
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// A lock file is a few dozen bytes; anything longer is not one.
constexpr qint64 LockFileMost = 4096;

bool isRunning(qint64 pid)
{
#ifdef Q_OS_UNIX
    // EPERM: the process is there, it belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

} // namespace

QString PortLock::devicePath(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

QString PortLock::lockFilePath(const QString &devicePath)
{
    const QString name = lockFileName(devicePath);
    for (const QString &folder : lockFolders()) {
        const QFileInfo info(folder);
        if (!info.isReadable())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (QFile::exists(path) || info.isWritable())
            return path;
    }
    return {};
}

std::optional<LockHolder> PortLock::liveHolder(const QString &lockPath)
{
    if (lockPath.isEmpty())
        return std::nullopt;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.read(LockFileMost + 1);
    file.close();
    if (content.size() > LockFileMost)
        return std::nullopt;
    // Terminal programs: the id alone, padded with blanks. QSerialPort: id, program, host.
    const QList<QByteArray> lines = content.split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0)
        return std::nullopt;
    const QByteArray host = lines.value(2).trimmed();
    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName().toUtf8();
    // A process on another host cannot be asked; its lock stands.
    if (thisHost && !isRunning(pid)) {
        QFile::remove(lockPath);
        return std::nullopt;
    }
    LockHolder holder;
    holder.pid = pid;
    holder.program = QFileInfo(QString::fromUtf8(lines.value(1).trimmed())).fileName();
    if (holder.program.isEmpty() && thisHost)
        holder.program = programOf(pid);
    return holder;
}

int PortLock::whyNoLockFile(const QString &devicePath)
{
    const QString lockPath = lockFilePath(devicePath);
    if (lockPath.isEmpty())
        return EACCES;
    if (QFile::exists(lockPath))
        return 0;
#ifdef Q_OS_UNIX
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
#else
    return 0;
#endif
}
