// Feeds frequency texts to LeadingNumber and compares every reading with a slow one of the
// same rules, written here character by character.
#include "codepage.h"
#include "leadingnumber.h"
#include "propertycheck.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Where the slow reading stands after the characters seen so far.
enum class Place {
    Start,        // nothing yet
    Ampersand,    // "&" as the first character
    Hexadecimal,  // "&H" and its digits
    Octal,        // "&O" and its digits
    Sign,         // "+" or "-"
    Whole,        // digits before the point
    Fraction,     // the point and the digits after it
    ExponentMark, // E or e after the digits
    ExponentSign, // sign after the E
    Exponent,     // digits of the exponent
    Done,
};

// The value of a "&H" or "&O" digit, or -1.
int radixDigit(QChar c, int base)
{
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    const int value = int(digits.indexOf(c.toUpper()));
    return c.unicode() < 128 && value >= 0 && value < base ? value : -1;
}

// The rules of panel/leadingnumber.h, one character at a time. The decimal number is
// collected as plain ASCII and converted by the C library's strtod, not by Qt (this program
// never calls setlocale, so strtod reads the period as decimal point).
std::optional<double> slowReading(const QString &text)
{
    Place place = Place::Start;
    std::string mantissa;
    std::string exponent;
    double radixValue = 0.0;
    for (const QChar c : text) {
        if (isBlank(c))
            continue;
        const bool sign = c == u'+' || c == u'-';
        const bool mark = c == u'e' || c == u'E';
        switch (place) {
        case Place::Start:
            if (c == u'&')
                place = Place::Ampersand;
            else if (sign)
                place = Place::Sign;
            else if (isDigit(c))
                place = Place::Whole;
            else if (c == u'.')
                place = Place::Fraction;
            else
                place = Place::Done;
            if (place != Place::Ampersand && place != Place::Done)
                mantissa += char(c.unicode());
            break;
        case Place::Ampersand:
            if (c == u'H' || c == u'h')
                place = Place::Hexadecimal;
            else if (c == u'O' || c == u'o')
                place = Place::Octal;
            else
                place = Place::Done;
            break;
        case Place::Hexadecimal:
        case Place::Octal: {
            const int digit = radixDigit(c, place == Place::Hexadecimal ? 16 : 8);
            if (digit < 0)
                place = Place::Done;
            else
                radixValue = radixValue * (place == Place::Hexadecimal ? 16 : 8) + digit;
            break;
        }
        case Place::Sign:
        case Place::Whole:
            if (isDigit(c)) {
                mantissa += char(c.unicode());
                place = Place::Whole;
            } else if (c == u'.') {
                mantissa += '.';
                place = Place::Fraction;
            } else if (mark && place == Place::Whole) {
                place = Place::ExponentMark;
            } else {
                place = Place::Done;
            }
            break;
        case Place::Fraction:
            if (isDigit(c))
                mantissa += char(c.unicode());
            else
                place = mark ? Place::ExponentMark : Place::Done;
            break;
        case Place::ExponentMark:
            if (sign) {
                exponent = std::string("e") + char(c.unicode());
                place = Place::ExponentSign;
            } else if (isDigit(c)) {
                exponent = std::string("e") + char(c.unicode());
                place = Place::Exponent;
            } else {
                place = Place::Done;
            }
            break;
        case Place::ExponentSign:
        case Place::Exponent:
            if (isDigit(c)) {
                exponent += char(c.unicode());
                place = Place::Exponent;
            } else {
                place = Place::Done;
            }
            break;
        case Place::Done:
            break;
        }
        if (place == Place::Done)
            break;
    }

    // Where the E had no digit after it, the number ended before the E.
    if (!exponent.empty() && !isDigit(QChar(exponent.back())))
        exponent.clear();
    bool mantissaDigits = false;
    for (const char c : mantissa)
        mantissaDigits = mantissaDigits || (c >= '0' && c <= '9');

    // A radix integer leaves the mantissa empty; a text without digits reads 0 either way.
    const double value =
        mantissaDigits ? std::strtod((mantissa + exponent).c_str(), nullptr) : radixValue;
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

QString describe(std::optional<double> value)
{
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("beyond a double");
}

void checkThresholds(const QString &text, std::optional<double> value)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> thresholds = {-inf,
                                      -std::numeric_limits<double>::max(),
                                      -1.0,
                                      0.0,
                                      149.0,
                                      64000.0,
                                      std::numeric_limits<double>::max(),
                                      inf,
                                      std::numeric_limits<double>::quiet_NaN()};
    if (value) {
        thresholds.push_back(*value);
        thresholds.push_back(std::nextafter(*value, -inf));
        thresholds.push_back(std::nextafter(*value, inf));
    }
    for (const double threshold : thresholds) {
        if (AboveThreshold(text, threshold) != (value && *value > threshold)) {
            PropertyCheck::fail("AboveThreshold agrees with LeadingNumber", text,
                                QStringLiteral("value %1, threshold %2")
                                    .arg(describe(value), QString::number(threshold, 'g', 17)));
        }
    }
}

void check(const QString &text)
{
    const std::optional<double> fast = LeadingNumber(text);
    const std::optional<double> slow = slowReading(text);
    // Both beyond a double agree; otherwise the values must be the same double (a zero's
    // sign cannot matter to a threshold and is not compared).
    if (fast.has_value() != slow.has_value() || (fast && *fast != *slow)) {
        PropertyCheck::fail("LeadingNumber agrees with the slow reading", text,
                            QStringLiteral("LeadingNumber %1, slow reading %2")
                                .arg(describe(fast), describe(slow)));
    }
    checkThresholds(text, fast);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As typed into a slot box and stored in the station file, and also as any UTF-8 or
    // UTF-16 text, which a box can hold as well.
    check(CodePage::toUnicode(bytes));
    check(QString::fromUtf8(bytes));
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    check(QString::fromUtf16(units.data(), qsizetype(units.size())));
    return 0;
}
