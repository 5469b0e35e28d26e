/*
 * Turns a settings file into lines and a snapshot, and lines back into the bytes of a save. Both
 * ways of reading share one loop, which passes each chunk to the hasher and the splitter until the
 * file or the size limit ends; they differ in whether it goes on once the splitter is full. The
 * bytes for a save are built apart from the saving, so that a snapshot can be made of them without
 * touching the disk.
 */
#include "linefile.h"

#include "codepage.h"
#include "filereplacement.h"
#include "linesplitter.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// wholeFile: go on reading after the last line wanted, for the snapshot.
LineFile::Contents readFile(const QString &path, int maxLines, bool wholeFile)
{
    QFile file;
    const FileSnapshot::State state = RegularFile::openForReading(file, path);
    if (state != FileSnapshot::State::Read)
        return {{}, FileSnapshot(state)};

    LineSplitter splitter(maxLines);
    FileSnapshot::Hasher hasher;
    QByteArray chunk(LineFile::ChunkBytes, Qt::Uninitialized);
    // With wholeFile false the hash may cover only the first chunks, which is why readLines()
    // hands out no snapshot.
    for (qint64 total = 0; total < LineFile::MaxReadBytes && (wholeFile || !splitter.isFull());) {
        const qint64 got =
            file.read(chunk.data(), qMin(LineFile::ChunkBytes, LineFile::MaxReadBytes - total));
        // A file that fails half-way is not taken in part.
        if (got < 0)
            return {{}, FileSnapshot(FileSnapshot::State::Unreadable)};
        if (got == 0)
            break;
        total += got;
        hasher.add(chunk.constData(), got);
        splitter.add(chunk.constData(), got);
    }
    QStringList lines = splitter.finish();
    return {lines, hasher.result(file.size()),
            splitter.isUtf8() ? LineFile::Encoding::Utf8 : LineFile::Encoding::CodePage};
}

} // namespace

namespace LineFile {

Contents read(const QString &path, int maxLines)
{
    return readFile(path, maxLines, true);
}

std::optional<QStringList> readLines(const QString &path, int maxLines, Encoding *encoding)
{
    Contents contents = readFile(path, maxLines, false);
    // On this way out *encoding keeps whatever the caller put there.
    if (contents.snapshot.state() != FileSnapshot::State::Read)
        return std::nullopt;
    if (encoding)
        *encoding = contents.encoding;
    return contents.lines;
}

QByteArray bytesOf(const QStringList &lines, Encoding encoding)
{
    const bool utf8 = encoding == Encoding::Utf8;
    QByteArray bytes = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &text : lines) {
        QByteArray line = utf8 ? text.toUtf8() : CodePage::fromUnicode(text);
        // Replaced after encoding, which is sound in UTF-8 because the bytes 0D and 0A occur there
        // only as CR and LF themselves: "a\nb" becomes "a?b" and stays one line.
        bytes += line.replace('\r', '?').replace('\n', '?');
        bytes += "\r\n";
    }
    return bytes;
}

bool writeLines(const QString &path, const QStringList &lines, Encoding encoding, QString *error)
{
    return FileReplacement::replace(path, bytesOf(lines, encoding), error);
}

} // namespace LineFile
