/*
 * Reads CSV text into records and writes fields back as CSV lines. Reading is one forward pass: a
 * shared position and line count move through the text while a record takes fields up to a line
 * end or the end of the text, and a field's first byte chooses the quoted or the plain reading.
 * The first error ends the pass, and no records are returned. The separator must be known before
 * reading and can be worked out from the first line that isn't empty; writing uses commas.
 */
#include "csvrecords.h"

namespace CsvRecords {

namespace {

constexpr char Quote = '"';
constexpr char Cr = '\r';
constexpr char Lf = '\n';

bool isLineEnd(char c)
{
    return c == Cr || c == Lf;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads records one field at a time and keeps count of the lines it has passed.
class Reader
{
public:
    Reader(const QByteArray &text, char separator) : m_text(text), m_separator(separator) {}

    std::optional<QList<Record>> run(QString *error)
    {
        QList<Record> records;
        while (!atEnd()) {
            // The line is noted before reading, since line breaks inside quoted fields move m_line
            // on.
            Record record{m_line, {}};
            if (!readRecord(record, error))
                return std::nullopt;
            // Plain fields are trimmed, so a line of blanks is dropped too, as is a lone "". A
            // line with just a separator has two empty fields and stays.
            const bool emptyLine = record.fields.size() == 1 && record.fields.front().isEmpty();
            if (!emptyLine)
                records.append(record);
        }
        return records;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text.at(m_pos); }

    // Takes a CR LF, a LF or a CR.
    void takeLineEnd()
    {
        if (peek() == Cr && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == Lf)
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    static bool fail(QString *error, int line, const char *reason)
    {
        *error = QStringLiteral("line %1: %2").arg(line).arg(QLatin1String(reason));
        return false;
    }

    bool readRecord(Record &record, QString *error)
    {
        for (;;) {
            QByteArray value;
            // The end is tested first because a text ending in a separator still has one more,
            // empty field: "a," gives two.
            if (!atEnd() && peek() == Quote) {
                if (!readQuoted(value, record.line, error))
                    return false;
            } else if (!readPlain(value, error)) {
                return false;
            }
            record.fields.append(value);
            if (atEnd())
                return true;
            if (isLineEnd(peek())) {
                takeLineEnd();
                return true;
            }
            // Both field readers stop only at a separator, a line end or the end of the text, and
            // the last two are dealt with above.
            ++m_pos; // the separator
        }
    }

    bool readPlain(QByteArray &value, QString *error)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != m_separator && !isLineEnd(peek())) {
            if (peek() == Quote)
                return fail(error, m_line,
                            "a double quote inside a field that does not begin with one");
            ++m_pos;
        }
        qsizetype first = start;
        qsizetype end = m_pos;
        while (first < end && isBlank(m_text.at(first)))
            ++first;
        while (end > first && isBlank(m_text.at(end - 1)))
            --end;
        value = m_text.mid(first, end - first);
        return true;
    }

    bool readQuoted(QByteArray &value, int recordLine, QString *error)
    {
        ++m_pos; // the opening quote
        for (;;) {
            // An unclosed quote swallows the rest of the text, so the record's first line is
            // reported, not the last line reached.
            if (atEnd())
                return fail(error, recordLine, "a quoted field that is never closed");
            const char c = peek();
            if (c == Quote) {
                // After this step a second quote means a literal one, which the append below
                // takes: "a""b" in quotes reads as a"b.
                ++m_pos;
                if (atEnd() || peek() != Quote)
                    break;
            } else if (c == Cr || c == Lf) {
                // The line break is part of the field, written as it stands.
                if (c == Cr && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == Lf)
                    value.append(m_text.at(m_pos++));
                // Counts a CR LF once: its CR was appended just above, and its LF follows below.
                ++m_line;
            }
            value.append(m_text.at(m_pos++));
        }
        if (!atEnd() && peek() != m_separator && !isLineEnd(peek()))
            return fail(error, m_line, "text after the closing double quote of a field");
        return true;
    }

    // A reference, so the text must outlive the reader.
    const QByteArray &m_text;
    const char m_separator;
    qsizetype m_pos = 0;
    int m_line = 1;
};

bool needsQuotes(const QByteArray &value)
{
    if (value.isEmpty())
        return false;
    for (const char c : value) {
        if (c == Comma || c == Quote || isLineEnd(c))
            return true;
    }
    // Reading trims blanks at the ends of a plain field; quotes preserve them.
    return isBlank(value.front()) || isBlank(value.back());
}

} // namespace

char separatorOf(const QByteArray &text)
{
    bool quoted = false;
    bool lineBegun = false;
    bool tab = false;
    for (const char c : text) {
        // A doubled quote flips this twice and so leaves the state as it was.
        if (c == Quote)
            quoted = !quoted;
        else if (!quoted && (c == Comma || c == Semicolon))
            return c;
        else if (!quoted && isLineEnd(c) && lineBegun)
            break;
        // A tab is only remembered, because a comma or semicolon later on the line takes
        // precedence.
        tab = tab || (!quoted && c == Tab);
        // Until a line has content, line ends don't stop the search: "\n\na;b" gives the
        // semicolon.
        lineBegun = lineBegun || !isLineEnd(c);
    }
    return tab ? Tab : Comma;
}

std::optional<QList<Record>> parse(const QByteArray &text, char separator, QString *error)
{
    return Reader(text, separator).run(error);
}

QByteArray field(const QByteArray &value)
{
    if (!needsQuotes(value))
        return value;
    QByteArray quoted = value;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled as well.
    quoted.replace("\"", "\"\"");
    return Quote + quoted + Quote;
}

QByteArray record(const QList<QByteArray> &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += Comma;
        line += field(fields.at(i));
    }
    return line + "\r\n";
}

} // namespace CsvRecords
