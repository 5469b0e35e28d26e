#include "linefile.h"

#include "codepage.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

namespace LineFile {

std::optional<QStringList> readLines(const QString &path, int maxLines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;

    QStringList lines;
    QByteArray line;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    bool afterCr = false;
    qint64 budget = maxLines * (MaxLineBytes + 2);
    while (lines.size() < maxLines && budget > 0) {
        const qint64 got = file.read(chunk.data(), qMin(ChunkBytes, budget));
        if (got <= 0)
            break;
        budget -= got;
        const char *at = chunk.constData();
        const char *const end = at + got;
        while (at < end && lines.size() < maxLines) {
            // The LF of a CR LF pair, which may arrive at the start of the next chunk.
            if (afterCr && *at == '\n') {
                afterCr = false;
                ++at;
                continue;
            }
            const char *const lineEnd = std::find_if(at, end, isLineEnd);
            line.append(at, qMin(qint64(lineEnd - at), MaxLineBytes - line.size()));
            afterCr = lineEnd != end && *lineEnd == '\r';
            if (lineEnd != end) {
                lines.append(CodePage::toUnicode(line));
                line.clear();
            }
            at = lineEnd == end ? end : lineEnd + 1;
        }
    }
    // A last line without its line end still counts; the file's end is not an empty line.
    if (!line.isEmpty() && lines.size() < maxLines)
        lines.append(CodePage::toUnicode(line));
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &text : lines) {
        QByteArray line = CodePage::fromUnicode(text);
        bytes += line.replace('\r', '?').replace('\n', '?');
        bytes += "\r\n";
    }

    // Unbuffered, so that a failed write is seen by QSaveFile itself: Qt 6.4's commit() misses
    // a failure while flushing its own buffer (a full disk) and puts the cut file in the old
    // one's place. A short write is followed by one that fails and says why.
    QSaveFile file(path);
    bool complete = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; complete && done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        complete = written > 0;
        done += written;
    }
    // Without commit() the temporary file is thrown away and the old one stays.
    if (complete && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace LineFile
