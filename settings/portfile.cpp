/*
 * Reads and writes a file of which only the first line counts, with LineFile doing the work on
 * lines and bytes.
 */
#include "portfile.h"

#include "linefile.h"

namespace PortFile {

std::optional<QString> read(const QString &path, FileSnapshot *snapshot)
{
    std::optional<QStringList> lines;
    if (snapshot) {
        // A snapshot needs the whole file, so this reads on past the first line; readLines() below
        // stops early.
        LineFile::Contents contents = LineFile::read(path, 1);
        *snapshot = contents.snapshot;
        if (snapshot->state() == FileSnapshot::State::Read)
            lines = contents.lines;
    } else {
        lines = LineFile::readLines(path, 1);
    }
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

bool write(const QString &path, const QString &portName, QString *error)
{
    return LineFile::writeLines(path, {portName}, LineFile::Encoding::CodePage, error);
}

FileSnapshot snapshotOf(const QString &portName)
{
    // Must use the encoding write() uses, here bytesOf()'s default, or the two would not compare
    // equal.
    return FileSnapshot::ofBytes(LineFile::bytesOf({portName}));
}

} // namespace PortFile
