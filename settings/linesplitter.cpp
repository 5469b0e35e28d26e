#include "linesplitter.h"

#include "codepage.h"
#include "linefile.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

void LineSplitter::add(const char *bytes, qint64 count)
{
    const char *at = bytes;
    const char *const end = bytes + count;
    if (!m_headDone) {
        while (at < end && m_head.size() < ByteOrderMark.size())
            m_head.append(*at++);
        if (ByteOrderMark.startsWith(m_head) && m_head.size() < ByteOrderMark.size())
            return;
        m_headDone = true;
        m_utf8 = m_head == ByteOrderMark;
        if (!m_utf8)
            split(m_head.constData(), m_head.constData() + m_head.size());
    }
    split(at, end);
}

void LineSplitter::split(const char *at, const char *end)
{
    while (at < end && !isFull()) {
        // The LF of a CR LF pair, which may come at the start of the next chunk.
        if (m_afterCr && *at == '\n') {
            m_afterCr = false;
            ++at;
            continue;
        }
        const char *const lineEnd = std::find_if(at, end, isLineEnd);
        m_line.append(at, qMin(qint64(lineEnd - at), LineFile::MaxLineBytes - m_line.size()));
        m_afterCr = lineEnd != end && *lineEnd == '\r';
        if (lineEnd != end)
            endLine();
        at = lineEnd == end ? end : lineEnd + 1;
    }
}

void LineSplitter::endLine()
{
    m_lines.append(textOf(m_line));
    m_line.clear();
}

QString LineSplitter::textOf(const QByteArray &line) const
{
    if (m_utf8) {
        // Each line on its own, and a U+FEFF at a line's start is a character like any other.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8(line);
        if (!utf8.hasError())
            return text;
    }
    return CodePage::toUnicode(line);
}

QStringList LineSplitter::finish()
{
    // A file shorter than a byte-order mark that began like one.
    if (!m_headDone) {
        m_headDone = true;
        split(m_head.constData(), m_head.constData() + m_head.size());
    }
    // A last line without its line end still counts; the file's end is not an empty line.
    if (!m_line.isEmpty() && !isFull())
        endLine();
    return m_lines;
}
