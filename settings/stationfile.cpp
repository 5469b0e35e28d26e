/*
 * Holds the slot texts to a fixed count both ways, so that a text's index is also its line in the
 * file. Reading fills up a short list; saving and the snapshot of a save share one helper that
 * cuts or fills, so both work from the same lines.
 */
#include "stationfile.h"

#include "linefile.h"

namespace {

QStringList fileLines(const QStringList &texts)
{
    // mid() cuts a longer list and resize() fills up a shorter one: 3 texts give 3 lines and 77
    // empty ones.
    QStringList lines = texts.mid(0, StationFile::LineCount);
    lines.resize(StationFile::LineCount);
    return lines;
}

} // namespace

namespace StationFile {

QStringList read(const QString &path, FileSnapshot *snapshot, LineFile::Encoding *encoding)
{
    QStringList texts;
    if (snapshot) {
        LineFile::Contents contents = LineFile::read(path, LineCount);
        texts = contents.lines;
        *snapshot = contents.snapshot;
        // For a missing or unreadable file this sets CodePage, while readLines() below leaves
        // *encoding untouched.
        if (encoding)
            *encoding = contents.encoding;
    } else {
        texts = LineFile::readLines(path, LineCount, encoding).value_or(QStringList());
    }
    texts.resize(LineCount);
    return texts;
}

bool write(const QString &path, const QStringList &texts, LineFile::Encoding encoding,
           QString *error)
{
    return LineFile::writeLines(path, fileLines(texts), encoding, error);
}

bool write(const QString &path, const QStringList &texts, QString *error)
{
    return write(path, texts, LineFile::Encoding::CodePage, error);
}

FileSnapshot snapshotOf(const QStringList &texts, LineFile::Encoding encoding)
{
    return FileSnapshot::ofBytes(LineFile::bytesOf(fileLines(texts), encoding));
}

} // namespace StationFile
