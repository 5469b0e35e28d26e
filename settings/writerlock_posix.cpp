#include "writerlock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WriterLock::WriterLock(const QString &path)
{
    const QFileInfo file(path);
    const QString target = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    m_fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_held = true;
        return;
    }
    const QDeadlineTimer deadline(WaitMs);
    int error = 0;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    // Not a lock of ours: none of it is left to release. A file system without locks does
    // not stop the save.
    ::close(m_fd);
    m_fd = -1;
    m_held = error != EWOULDBLOCK && error != EINTR;
}

void WriterLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
