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
    return {splitter.finish(), hasher.result(file.size())};
}

} // namespace

namespace LineFile {

Contents read(const QString &path, int maxLines)
{
    return readFile(path, maxLines, true);
}

std::optional<QStringList> readLines(const QString &path, int maxLines)
{
    Contents contents = readFile(path, maxLines, false);
    if (contents.snapshot.state() != FileSnapshot::State::Read)
        return std::nullopt;
    return contents.lines;
}

QByteArray bytesOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &text : lines) {
        QByteArray line = CodePage::fromUnicode(text);
        bytes += line.replace('\r', '?').replace('\n', '?');
        bytes += "\r\n";
    }
    return bytes;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return FileReplacement::replace(path, bytesOf(lines), error);
}

} // namespace LineFile
