#pragma once

#include "filesnapshot.h"

#include <QFile>
#include <QString>

// The settings files are plain files. Whatever else stands under their names (a device, a
// FIFO, a socket, a folder) is neither waited on when reading nor replaced when saving.
namespace RegularFile {

// Opens path for reading, without waiting: a FIFO with no writer would hold an ordinary open
// for ever. Missing when there is nothing under the name (also a link that leads nowhere),
// Unreadable when it is not a regular file or may not be read, Read when file is open.
FileSnapshot::State openForReading(QFile &file, const QString &path);

// Whether a save may go ahead over path: false, with the reason in *error, when the name, or
// the file a link under it leads to, is a device, a FIFO or a socket.
bool mayReplace(const QString &path, QString *error);

} // namespace RegularFile
