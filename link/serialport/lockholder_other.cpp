#include "portlock.h"

// Only Linux lists who holds a lock.
std::optional<LockHolder> PortLock::deviceLockHolder(const QString &)
{
    return std::nullopt;
}
