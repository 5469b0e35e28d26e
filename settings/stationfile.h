#pragma once

#include "band.h"
#include "filesnapshot.h"
#include "linefile.h"

#include <QString>
#include <QStringList>
#include <iterator>

// The station file: the eighty slot texts, one per line, each band's slots in turn, the
// frequency before the name.
namespace StationFile {

constexpr char FileName[] = "Trelmofreq.ini";
constexpr int LineCount = int(std::size(Bands) * std::size(SlotColumns)) * SlotCount;

// The line that holds a text of the slot with this index (0 to 19), counted from 0: for slot
// k, FM frequency 2k, FM name 2k + 1, AM frequency 40 + 2k, AM name 41 + 2k.
constexpr int lineOf(Band band, SlotColumn column, int index)
{
    return (int(band) * SlotCount + index) * int(std::size(SlotColumns)) + int(column);
}

// Always exactly 80 texts in file order; a missing or unreadable file or missing lines give
// empty texts. With a snapshot, also what the file was: whether it was missing, unreadable or
// read, and its contents, to be compared with FileSnapshot::of() before saving. With an
// encoding, also how the file is to be written back.
QStringList read(const QString &path, FileSnapshot *snapshot = nullptr,
                 LineFile::Encoding *encoding = nullptr);
// Writes exactly 80 lines: texts beyond the 80th are ignored, missing ones written empty. On
// failure returns false, leaves the old file as it was and puts the reason into *error.
bool write(const QString &path, const QStringList &texts, LineFile::Encoding encoding,
           QString *error);
// The same in the code page.
bool write(const QString &path, const QStringList &texts, QString *error);
// What write() makes of these texts, as FileSnapshot::of() would see it: equal to the file
// on disk when that already holds them.
FileSnapshot snapshotOf(const QStringList &texts,
                        LineFile::Encoding encoding = LineFile::Encoding::CodePage);

} // namespace StationFile
