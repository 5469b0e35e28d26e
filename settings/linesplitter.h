#pragma once

#include <QByteArray>
#include <QStringList>

// Cuts the bytes of a settings file into lines as they come in, chunk by chunk. CR LF, a lone
// LF or a lone CR ends a line. A line keeps its first LineFile::MaxLineBytes bytes; the rest
// of a longer line is passed over up to its line end, so that the lines after it keep their
// places. The lines are in the 8-bit code page, unless the file begins with a UTF-8
// byte-order mark, as files saved by many editors do: then they are UTF-8, each line that is
// valid UTF-8. A line that is not stays in the code page: the panel writes the code page, and
// a file it wrote after taking a byte-order mark for text (as it once did) begins with one.
class LineSplitter
{
public:
    explicit LineSplitter(int maxLines) : m_maxLines(maxLines) {}

    // The next bytes of the file; passed over once maxLines lines are complete.
    void add(const char *bytes, qint64 count);
    bool isFull() const { return m_lines.size() >= m_maxLines; }
    // Whether the file began with a UTF-8 byte-order mark.
    bool isUtf8() const { return m_utf8; }
    // The file has ended: its lines, a last line without its line end included.
    QStringList finish();

private:
    void split(const char *at, const char *end);
    void endLine();
    QString textOf(const QByteArray &line) const;

    int m_maxLines;
    QStringList m_lines;
    QByteArray m_line;
    bool m_afterCr = false;
    // The first bytes while they may still be a byte-order mark.
    QByteArray m_head;
    bool m_headDone = false;
    bool m_utf8 = false;
};
