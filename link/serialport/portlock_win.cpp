#include "portlock.h"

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
