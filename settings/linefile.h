#pragma once

#include "filesnapshot.h"

#include <QString>
#include <QStringList>

#include <optional>

// Small text files of lines in the 8-bit code page, the form both settings files take. Lines
// are written ending in CR LF; on reading, CR LF, a lone LF or a lone CR ends a line (see
// LineSplitter). Only regular files are read or written (see RegularFile).
namespace LineFile {

// The most bytes kept of one line, as many characters as a slot box holds; the rest of a
// longer line is passed over up to its line end.
constexpr qint64 MaxLineBytes = 32767;
// How much is read from the file at one time.
constexpr qint64 ChunkBytes = 64 * 1024;
// The most bytes read from one file, whatever it holds: over-long lines are passed over up to
// here, so that a huge or broken file costs a bounded time at start-up.
constexpr qint64 MaxReadBytes = 128 * 1024 * 1024;

// How the lines of a file are written: in the code page, or, for a file that began with a
// UTF-8 byte-order mark when it was read, in UTF-8 after such a mark again. A file an editor
// saved in UTF-8 is written back as it came, so that no character the code page lacks turns
// into '?' and the editor reads it as before; every other file stays in the code page that
// other readers of it expect.
enum class Encoding { CodePage, Utf8 };

// The lines read from a file, and what the file was when they were read.
struct Contents
{
    QStringList lines;
    FileSnapshot snapshot;
    Encoding encoding = Encoding::CodePage;
};

// The first maxLines lines of the file, fewer when it ends early, none when it is missing or
// unreadable. The whole file (up to MaxReadBytes) goes into the snapshot, so that
// FileSnapshot::of() tells later whether it has changed. NUL and other control bytes are kept
// as the code page's characters.
Contents read(const QString &path, int maxLines);
// The same lines, reading no further than the last line wanted; std::nullopt when the file is
// missing or unreadable.
std::optional<QStringList> readLines(const QString &path, int maxLines,
                                     Encoding *encoding = nullptr);

// The bytes writeLines() puts into the file. A CR or LF inside a text would split it and
// shift every later line, so each becomes '?', like a character the code page cannot hold.
QByteArray bytesOf(const QStringList &lines, Encoding encoding = Encoding::CodePage);
// Replaces the file with one line per text, or leaves the old file as it was and puts the
// reason into *error. A link is followed to the file it leads to; a device, a FIFO or a
// socket is never written. The new file keeps the old one's permissions. Where the folder
// takes no new file but the old one may be written, the file is written in place.
bool writeLines(const QString &path, const QStringList &lines, Encoding encoding, QString *error);

} // namespace LineFile
