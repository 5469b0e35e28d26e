#include "regularfile.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileSnapshot::State RegularFile::openForReading(QFile &file, const QString &path)
{
    using State = FileSnapshot::State;
    // Looked at before opening: opening a device can have effects of its own (a serial port
    // raises its control lines).
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return State::Unreadable;
    // Without O_NONBLOCK, a FIFO put in the file's place since the look above would hold the
    // open until someone writes to it; for a regular file the flag changes nothing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return State::Unreadable;
    }
    return State::Read;
}
