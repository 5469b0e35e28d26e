/*
 * Turns the bytes of a CSV into UTF-8 through a chain of tests, the first that applies deciding. A
 * UTF-16 mark is tried first, then UTF-8's mark is cut off, then text that looks like unmarked
 * UTF-16 is refused. What remains goes through one scan, and the two offsets it yields settle the
 * rest: valid UTF-8 passes unchanged, contradictions are refused with a line number, and the
 * remainder is read as Windows-1252.
 */
#include "csvencoding.h"

#include "codepage.h"

#include <QStringDecoder>

namespace CsvEncoding {

namespace {

constexpr char Utf8Mark[] = "\xef\xbb\xbf";

bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence of a character beyond ASCII that starts at i: 2 to 4, or
// 0 where the bytes there are no such sequence (overlong forms and surrogates included).
qsizetype multibyteAt(const QByteArray &bytes, qsizetype i)
{
    const uchar lead = uchar(bytes.at(i));
    qsizetype length = 0;
    uchar least = 0x80; // the bounds of the byte after the lead
    uchar most = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Some leads narrow the range of the second byte: E0 80 would begin an overlong form, ED
        // A0 a surrogate.
        least = lead == 0xE0 ? 0xA0 : 0x80;
        most = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 80 would begin an overlong form, and F4 90 would lie beyond U+10FFFF.
        least = lead == 0xF0 ? 0x90 : 0x80;
        most = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // Tested before any byte after the lead is read, so a sequence cut off by the end of the text
    // counts as invalid.
    if (length == 0 || i + length > bytes.size())
        return 0;
    const uchar second = uchar(bytes.at(i + 1));
    if (second < least || second > most)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (!isContinuation(bytes.at(i + k)))
            return 0;
    }
    return length;
}

// The line an offset stands on, counting line ends as the CSV's records do: CR LF, LF or CR.
int lineAt(const QByteArray &bytes, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes.at(i) == '\n' ||
            (bytes.at(i) == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
            ++line;
    }
    return line;
}

// Where the bytes are first not UTF-8, and where a character beyond ASCII first stands in
// UTF-8; -1 for none.
struct Utf8Scan
{
    qsizetype firstInvalid = -1;
    qsizetype firstMultibyte = -1;
};

Utf8Scan scan(const QByteArray &bytes)
{
    Utf8Scan found;
    for (qsizetype i = 0; i < bytes.size();) {
        if (uchar(bytes.at(i)) < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = multibyteAt(bytes, i);
        if (length == 0) {
            if (found.firstInvalid < 0)
                found.firstInvalid = i;
            // One byte only, so that a valid character right after a stray byte is still found: E9
            // C3 A9 gives firstInvalid 0 and firstMultibyte 1.
            ++i;
        } else {
            if (found.firstMultibyte < 0)
                found.firstMultibyte = i;
            i += length;
        }
        if (found.firstInvalid >= 0 && found.firstMultibyte >= 0)
            break;
    }
    return found;
}

// ASCII text in UTF-16 has a zero byte beside each character.
bool looksLikeUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    const auto zeroesAt = [&](qsizetype first) {
        return bytes.at(first) == '\0' && bytes.at(first + 2) == '\0';
    };
    // Only the first two characters are looked at: "ab" is 61 00 62 00 in little-endian order and
    // 00 61 00 62 in big-endian.
    return (zeroesAt(1) && bytes.at(0) != '\0') || (zeroesAt(0) && bytes.at(1) != '\0');
}

bool refuse(QString *error, int line, const QString &reason)
{
    *error = QStringLiteral("line %1: %2").arg(line).arg(reason);
    return false;
}

} // namespace

std::optional<QByteArray> toUtf8(const QByteArray &file, QStringList *notes, QString *error)
{
    for (const auto &[mark, encoding] :
         {std::pair{QByteArrayView("\xff\xfe"), QStringDecoder::Utf16LE},
          std::pair{QByteArrayView("\xfe\xff"), QStringDecoder::Utf16BE}}) {
        if (!file.startsWith(mark))
            continue;
        // Stateless makes an incomplete end, such as an odd last byte, an error instead of
        // something kept for a next call.
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        // The decoding takes place in this conversion to QString, so hasError() can be asked only
        // afterwards.
        const QString text = decoder(QByteArrayView(file).sliced(mark.size()));
        if (decoder.hasError()) {
            refuse(error, 1,
                   QStringLiteral("the file begins with UTF-16's byte-order mark, but is not "
                                  "UTF-16 text throughout"));
            return std::nullopt;
        }
        return text.toUtf8();
    }
    const bool marked = file.startsWith(Utf8Mark);
    // sizeof counts the literal's closing zero, hence 4 - 1 = 3 bytes. The mark holds no line end,
    // so line numbers found in text are also those of the file.
    const QByteArray text = marked ? file.mid(qsizetype(sizeof Utf8Mark) - 1) : file;
    // A zero byte is valid ASCII, so the scan below would let ASCII text in UTF-16 through as
    // UTF-8.
    if (!marked && looksLikeUtf16(text)) {
        refuse(error, 1,
               QStringLiteral("the file is UTF-16 text without a byte-order mark; save it as "
                              "CSV in UTF-8, or as UTF-16 with its mark"));
        return std::nullopt;
    }
    const Utf8Scan found = scan(text);
    if (found.firstInvalid < 0)
        return text;
    if (marked) {
        refuse(error, lineAt(text, found.firstInvalid),
               QStringLiteral("not UTF-8 text, though the file begins with UTF-8's byte-order "
                              "mark"));
        return std::nullopt;
    }
    if (found.firstMultibyte >= 0) {
        refuse(error, lineAt(text, found.firstInvalid),
               QStringLiteral("not UTF-8 text, though line %1 is: the file mixes UTF-8 with "
                              "another encoding; save it again as CSV in UTF-8")
                   .arg(lineAt(text, found.firstMultibyte)));
        return std::nullopt;
    }
    *notes << QStringLiteral("the file is not UTF-8 text and was read as Windows-1252");
    // Here some bytes lie beyond ASCII but none form a UTF-8 character, as when "Köln" is saved
    // with the single byte F6 for its ö.
    return CodePage::toUnicode(text).toUtf8();
}

} // namespace CsvEncoding
