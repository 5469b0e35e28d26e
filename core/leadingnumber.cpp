#include "leadingnumber.h"

#include <QLocale>
#include <QStringView>

#include <cmath>

namespace {

// Blanks, tabs and line feeds never end a number, so the number can be read from the
// text with all of them taken out.
QString withoutBlanks(const QString &text)
{
    QString packed;
    packed.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            packed.append(c);
    }
    return packed;
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of c as a digit of the given base (8 or 16), or -1.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = 10 + (u - u'a');
    else if (u >= u'A' && u <= u'F')
        value = 10 + (u - u'A');
    return value < base ? value : -1;
}

std::optional<double> radixInteger(QStringView digits, int base)
{
    double value = 0.0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            break;
        value = value * base + digit;
    }
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

// Appends the decimal digits that start at pos to out, moves pos past them and returns
// how many there were.
int takeDigits(const QString &text, qsizetype &pos, QString &out)
{
    int count = 0;
    for (; pos < text.size() && isDecimalDigit(text.at(pos)); ++pos, ++count)
        out.append(text.at(pos));
    return count;
}

bool takeSign(const QString &text, qsizetype &pos, QString &out)
{
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        out.append(text.at(pos++));
        return true;
    }
    return false;
}

// Appends an exponent that starts at pos, but only a whole one: E, optional sign, digits.
void takeExponent(const QString &text, qsizetype pos, QString &out)
{
    if (pos >= text.size() || (text.at(pos) != u'e' && text.at(pos) != u'E'))
        return;
    QString exponent(QStringLiteral("e"));
    ++pos;
    takeSign(text, pos, exponent);
    if (takeDigits(text, pos, exponent) > 0)
        out.append(exponent);
}

std::optional<double> decimalNumber(const QString &text)
{
    QString number;
    qsizetype pos = 0;
    takeSign(text, pos, number);
    int digits = takeDigits(text, pos, number);
    if (pos < text.size() && text.at(pos) == u'.') {
        number.append(u'.');
        ++pos;
        digits += takeDigits(text, pos, number);
    }
    if (digits == 0)
        return 0.0;
    takeExponent(text, pos, number);

    // The C locale keeps the period as decimal point whatever the user has chosen and
    // rounds correctly; out of range it gives infinity (too large) or 0 (too small).
    const double value = QLocale::c().toDouble(number);
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> leadingNumber(const QString &frequencyText)
{
    const QString text = withoutBlanks(frequencyText);
    if (text.size() >= 2 && text.at(0) == u'&') {
        const QChar radix = text.at(1);
        if (radix == u'H' || radix == u'h')
            return radixInteger(QStringView(text).mid(2), 16);
        if (radix == u'O' || radix == u'o')
            return radixInteger(QStringView(text).mid(2), 8);
    }
    return decimalNumber(text);
}

bool aboveThreshold(const QString &frequencyText, double threshold)
{
    const std::optional<double> value = leadingNumber(frequencyText);
    return value && *value > threshold;
}
