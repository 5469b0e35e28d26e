#include "regularfile.h"

#include <QFileInfo>

FileSnapshot::State RegularFile::openForReading(QFile &file, const QString &path)
{
    using State = FileSnapshot::State;
    // Looked at before opening: opening a device can have effects of its own.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return State::Unreadable;
    if (!info.exists())
        return State::Missing;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? State::Read : State::Unreadable;
}
