#include "portlock.h"

#include <QFile>

// Lock files are how POSIX programs share a serial line; here no process is asked after: a
// lock file found is taken as held, and nothing is taken to stand in the way of making one.
bool PortLock::isRunning(qint64)
{
    return true;
}

int PortLock::probeFolder(const QString &)
{
    return 0;
}

std::optional<QByteArray> PortLock::read(const QString &path, qint64 most, QString *)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(most);
}

// A port opened here is the program's alone.
bool PortLock::lockDevice(int)
{
    return true;
}
