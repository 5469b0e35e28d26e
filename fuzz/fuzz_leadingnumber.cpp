// Feeds frequency texts to leadingNumber() and compares every reading with a slow one of the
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

// What the slow reading has gathered: the decimal number as plain ASCII, or the sum of the
// "&H" or "&O" digits.
struct Reading
{
    Place place = Place::Start;
    std::string mantissa;
    std::string exponent;
    double radixValue = 0.0;
};

bool isSign(QChar c)
{
    return c == u'+' || c == u'-';
}

bool isMark(QChar c)
{
    return c == u'e' || c == u'E';
}

Place first(QChar c)
{
    if (c == u'&')
        return Place::Ampersand;
    if (isSign(c))
        return Place::Sign;
    if (isDigit(c))
        return Place::Whole;
    return c == u'.' ? Place::Fraction : Place::Done;
}

Place afterAmpersand(QChar c)
{
    if (c == u'H' || c == u'h')
        return Place::Hexadecimal;
    return c == u'O' || c == u'o' ? Place::Octal : Place::Done;
}

void takeRadixDigit(Reading &r, QChar c)
{
    const int base = r.place == Place::Hexadecimal ? 16 : 8;
    const int digit = radixDigit(c, base);
    if (digit < 0)
        r.place = Place::Done;
    else
        r.radixValue = r.radixValue * base + digit;
}

// Sign, whole part and fraction.
void takeMantissa(Reading &r, QChar c)
{
    if (isDigit(c)) {
        r.place = r.place == Place::Fraction ? Place::Fraction : Place::Whole;
        r.mantissa += char(c.unicode());
    } else if (c == u'.' && r.place != Place::Fraction) {
        r.place = Place::Fraction;
        r.mantissa += '.';
    } else if (isMark(c) && r.place != Place::Sign) {
        r.place = Place::ExponentMark;
    } else {
        r.place = Place::Done;
    }
}

void takeExponent(Reading &r, QChar c)
{
    if (isDigit(c) || (isSign(c) && r.place == Place::ExponentMark)) {
        r.exponent += r.exponent.empty() ? std::string("e") + char(c.unicode())
                                         : std::string(1, char(c.unicode()));
        r.place = isDigit(c) ? Place::Exponent : Place::ExponentSign;
    } else {
        r.place = Place::Done;
    }
}

void take(Reading &r, QChar c)
{
    switch (r.place) {
    case Place::Start:
        r.place = first(c);
        if (r.place != Place::Ampersand && r.place != Place::Done)
            r.mantissa += char(c.unicode());
        break;
    case Place::Ampersand:
        r.place = afterAmpersand(c);
        break;
    case Place::Hexadecimal:
    case Place::Octal:
        takeRadixDigit(r, c);
        break;
    case Place::Sign:
    case Place::Whole:
    case Place::Fraction:
        takeMantissa(r, c);
        break;
    case Place::ExponentMark:
    case Place::ExponentSign:
    case Place::Exponent:
        takeExponent(r, c);
        break;
    case Place::Done:
        break;
    }
}

// The rules of panel/leadingnumber.h, one character at a time. The decimal number is
// converted by the C library's strtod, not by Qt (this program never calls setlocale, so
// strtod reads the period as decimal point).
std::optional<double> slowReading(const QString &text)
{
    Reading r;
    for (qsizetype i = 0; i < text.size() && r.place != Place::Done; ++i) {
        if (!isBlank(text.at(i)))
            take(r, text.at(i));
    }
    // Where the E had no digit after it, the number ended before the E.
    if (!r.exponent.empty() && !isDigit(QChar(r.exponent.back())))
        r.exponent.clear();
    bool mantissaDigits = false;
    for (const char c : r.mantissa)
        mantissaDigits = mantissaDigits || (c >= '0' && c <= '9');

    // A radix integer leaves the mantissa empty; a text without digits reads 0 either way.
    const double value =
        mantissaDigits ? std::strtod((r.mantissa + r.exponent).c_str(), nullptr) : r.radixValue;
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
        if (aboveThreshold(text, threshold) != (value && *value > threshold)) {
            PropertyCheck::fail("aboveThreshold agrees with leadingNumber", text,
                                QStringLiteral("value %1, threshold %2")
                                    .arg(describe(value), QString::number(threshold, 'g', 17)));
        }
    }
}

void check(const QString &text)
{
    const std::optional<double> fast = leadingNumber(text);
    const std::optional<double> slow = slowReading(text);
    // Both beyond a double agree; otherwise the values must be the same double (a zero's
    // sign cannot matter to a threshold and is not compared).
    if (fast.has_value() != slow.has_value() || (fast && *fast != *slow)) {
        PropertyCheck::fail("leadingNumber agrees with the slow reading", text,
                            QStringLiteral("leadingNumber %1, slow reading %2")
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
