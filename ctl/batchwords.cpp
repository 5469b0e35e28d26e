/*
 * Walks the line once and gathers plain, escaped and quoted pieces into one word until a blank
 * outside quotes ends it, so a"b c"d gives the single word "ab cd". An error returns at once and
 * drops the words already found.
 */
#include "batchwords.h"

namespace BatchWords {

std::optional<QStringList> split(const QString &line, QString *error)
{
    QStringList words;
    QString word;
    // A word has begun, possibly empty (as '' or "" make it).
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'#' && !inWord) {
            break;
        } else if (c == u'\\') {
            if (++i == line.size()) {
                *error = QStringLiteral("a backslash at the end of the line");
                return std::nullopt;
            }
            word += line.at(i);
            inWord = true;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype close = [&] {
                for (qsizetype j = i + 1; j < line.size(); ++j) {
                    if (line.at(j) == c)
                        return j;
                    // Steps over an escaped pair, so that \" does not close the quote; between
                    // single quotes a backslash is an ordinary character.
                    if (c == u'"' && line.at(j) == u'\\' && j + 1 < line.size() &&
                        (line.at(j + 1) == u'"' || line.at(j + 1) == u'\\'))
                        ++j;
                }
                return qsizetype(-1);
            }();
            if (close < 0) {
                *error = QStringLiteral("a %1 quote that is never closed")
                             .arg(c == u'"' ? QStringLiteral("double") : QStringLiteral("single"));
                return std::nullopt;
            }
            QString quoted = line.mid(i + 1, close - i - 1);
            // Each " in here has its backslash, or it would have closed the quote: a\\\"b becomes
            // a\\"b, then a\"b.
            if (c == u'"')
                quoted.replace(QLatin1String("\\\\"), QLatin1String("\\"))
                    .replace(QLatin1String("\\\""), QLatin1String("\""));
            word += quoted;
            inWord = true;
            // The loop's own step then passes the closing quote, and text right behind it joins
            // the same word.
            i = close;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace BatchWords
