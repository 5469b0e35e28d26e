/*
 * Finds a device's lock file, tells which program holds it and whether a new one could be made.
 * The file name is built from the device path, so links have to be resolved with devicePath()
 * before lockFilePath() is asked; its result then goes to liveHolder(). Nothing is kept between
 * calls, but liveHolder() deletes a stale file as it reads.
 */
#include "portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>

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

QString programOf(qint64 pid)
{
    // Where the system has no such /proc entry, the open fails and the program stays unnamed.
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
        // A file that exists counts even in a folder that takes no new ones; a readable folder
        // with neither is passed over for the next.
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
    // Reading one byte past the limit tells a file of exactly 4096 bytes, still accepted, from a
    // longer one.
    const QByteArray content = file.read(LockFileMost + 1);
    file.close();
    if (content.size() > LockFileMost)
        return std::nullopt;
    // Terminal programs: the id alone, padded with blanks. QSerialPort: id, program, host.
    const QList<QByteArray> lines = content.split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    // Zero and negative ids are refused because kill() on POSIX takes them for process groups,
    // which would make the answer of isRunning() meaningless.
    if (!isNumber || pid <= 0)
        return std::nullopt;
    const QByteArray host = lines.value(2).trimmed();
    // A file with the id alone names no host and counts as written here.
    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName().toUtf8();
    // A process on another host cannot be asked; its lock stands.
    if (thisHost && !isRunning(pid)) {
        QFile::remove(lockPath);
        return std::nullopt;
    }
    LockHolder holder;
    holder.pid = pid;
    // A missing second line reads as empty, which leads to the lookup by pid; that lookup is only
    // valid for a process of this host.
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
    return probeFolder(lockPath);
}
