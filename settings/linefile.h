#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small text files of lines in the 8-bit code page, the form both settings files take. Lines
// are written ending in CR LF; on reading, CR LF, a lone LF or a lone CR ends a line.
namespace LineFile {

// The most bytes kept of one line, as many characters as a slot box holds; the rest of a
// longer line is passed over up to its line end.
constexpr qint64 MaxLineBytes = 32767;
// How much is read from the file at one time.
constexpr qint64 ChunkBytes = 64 * 1024;

// The first maxLines lines of the file, fewer when it ends early. At most
// maxLines * (MaxLineBytes + 2) bytes are read whatever the file holds, so a huge or broken
// file costs no more than a full one. NUL and other control bytes are kept as the code
// page's characters. std::nullopt when the file cannot be opened.
std::optional<QStringList> readLines(const QString &path, int maxLines);

// Replaces the file with one line per text, or leaves the old file as it was and puts the
// reason into *error. A CR or LF inside a text would split it and shift every later line, so
// each becomes '?', like a character the code page cannot hold.
bool writeLines(const QString &path, const QStringList &lines, QString *error);

} // namespace LineFile
