#include "writerlock.h"

// No lock on a folder here: the save goes ahead as if the lock were held.
WriterLock::WriterLock(const QString &, const std::function<bool()> &)
{
    m_held = true;
}

QString WriterLock::folderKey(const QString &)
{
    return {};
}

void WriterLock::release()
{
    m_fd = -1;
}
