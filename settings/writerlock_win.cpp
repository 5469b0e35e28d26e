#include "writerlock.h"

// No lock on a folder here: the save goes ahead as if the lock were held.
WriterLock::WriterLock(const QString &)
{
    m_held = true;
}

void WriterLock::release()
{
    m_fd = -1;
}
