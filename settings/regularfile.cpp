#include "regularfile.h"

#include <QFileInfo>

namespace RegularFile {

bool mayReplace(const QString &path, QString *error)
{
    // QFileInfo follows links to their end. A folder is left to QSaveFile, which refuses it
    // in its own words; a link that leads nowhere is followed and its target made.
    const QFileInfo target(path);
    if (!target.exists() || target.isFile() || target.isDir())
        return true;
    *error = QStringLiteral("The name belongs to a device, a FIFO or a socket, not to a file.");
    return false;
}

} // namespace RegularFile
