#pragma once

#include "filesnapshot.h"
#include "linefile.h"

#include <QString>
#include <QStringList>

// The station file: the eighty slot texts, one per line. For slot k = 0..19 line 2k+1 holds
// the FM frequency, 2k+2 the FM name, 2k+41 the AM frequency and 2k+42 the AM name.
namespace StationFile {

constexpr char FileName[] = "Trelmofreq.ini";
constexpr int LineCount = 80;

// Always exactly 80 texts in file order; a missing or unreadable file or missing lines give
// empty texts. With a snapshot, also what the file was: whether it was missing, unreadable or
// read, and its contents, to be compared with FileSnapshot::of() before saving. With an
// encoding, also how the file is to be written back.
QStringList read(const QString &path, FileSnapshot *snapshot = nullptr,
                 LineFile::Encoding *encoding = nullptr);
// Writes exactly 80 lines: texts beyond the 80th are ignored, missing ones written empty. On
// failure returns false, leaves the old file as it was and puts the reason into *error.
bool write(const QString &path, const QStringList &texts, QString *error,
           LineFile::Encoding encoding = LineFile::Encoding::CodePage);
// What write() makes of these texts, as FileSnapshot::of() would see it: equal to the file
// on disk when that already holds them.
FileSnapshot snapshotOf(const QStringList &texts,
                        LineFile::Encoding encoding = LineFile::Encoding::CodePage);

} // namespace StationFile
