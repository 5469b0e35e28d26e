#include "regularfile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile {

FileSnapshot::State openForReading(QFile &file, const QString &path)
{
    using State = FileSnapshot::State;
    // Looked at before opening: opening a device can have effects of its own (a serial port
    // raises its control lines).
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return State::Unreadable;
#ifdef Q_OS_UNIX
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
#else
    if (!info.exists())
        return State::Missing;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? State::Read : State::Unreadable;
#endif
}

std::optional<QString> refusalToReplace(const QString &path)
{
    // QFileInfo follows links to their end. A folder is left to QSaveFile, which refuses it
    // in its own words; a link that leads nowhere is followed and its target made.
    const QFileInfo target(path);
    if (!target.exists() || target.isFile() || target.isDir())
        return std::nullopt;
    return QStringLiteral("The name belongs to a device, a FIFO or a socket, not to a file.");
}

} // namespace RegularFile
