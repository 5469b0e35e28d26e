#include "portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <limits>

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

} // namespace

QString PortLock::programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(256)).trimmed();
}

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
        // A file that exists counts even in a folder that takes no new ones; a readable folder
        // with neither is passed over for the next.
        if (QFile::exists(path) || info.isWritable())
            return path;
    }
    return {};
}

PortLock::Look PortLock::look(const QString &lockPath)
{
    Look look;
    if (lockPath.isEmpty())
        return look;
    const std::optional<QByteArray> content = read(lockPath, LockFileMost + 1, &look.unusable);
    if (!content)
        return look;
    // Terminal programs: the id alone, padded with blanks. QSerialPort: id, program, host.
    const QList<QByteArray> lines = content->split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    // Anything longer than a lock file, or without a process id that can be, holds no lock.
    const bool namesProcess = content->size() <= LockFileMost && isNumber && pid > 0 &&
                              pid <= std::numeric_limits<qint32>::max();
    const QByteArray host = lines.value(2).trimmed();
    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName().toUtf8();
    // A process on another host cannot be asked; its lock stands.
    if (!namesProcess || (thisHost && !isRunning(pid))) {
        if (!QFile::remove(lockPath) && QFile::exists(lockPath))
            look.unusable = QStringLiteral("a stale lock that you may not remove");
        return look;
    }
    LockHolder holder;
    holder.pid = pid;
    holder.program = QFileInfo(QString::fromUtf8(lines.value(1).trimmed())).fileName();
    if (holder.program.isEmpty() && thisHost)
        holder.program = programOf(pid);
    look.holder = holder;
    return look;
}

int PortLock::whyNoLockFile(const QString &devicePath)
{
    const QString lockPath = lockFilePath(devicePath);
    if (lockPath.isEmpty())
        return EACCES;
    if (QFile::exists(lockPath))
        return 0;
    return probeFolder(lockPath);
}
