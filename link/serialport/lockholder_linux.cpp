#include "portlock.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// The system lists the locks it holds in /proc/locks, a line each:
// "1: FLOCK  ADVISORY  WRITE 4242 00:19:6 0 EOF", the device in hexadecimal, then the inode.
std::optional<LockHolder> PortLock::deviceLockHolder(const QString &devicePath)
{
    struct stat device = {};
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0)
        return std::nullopt;
    const QByteArray node = QByteArray::number(major(device.st_dev), 16).rightJustified(2, '0') +
                            ':' +
                            QByteArray::number(minor(device.st_dev), 16).rightJustified(2, '0') +
                            ':' + QByteArray::number(quint64(device.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Its size shows as 0: read to its end.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Waiters are marked "->" and hold nothing.
        if (fields.size() < 6 || fields.value(1) != "FLOCK" || fields.value(5) != node)
            continue;
        LockHolder holder;
        holder.pid = fields.value(4).toLongLong();
        holder.program = programOf(holder.pid);
        return holder;
    }
    return std::nullopt;
}
