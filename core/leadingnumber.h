#pragma once

#include <QString>

#include <optional>

// Reads the number at the start of a station slot's frequency text, the way the memory
// programming decides whether a slot holds a frequency worth storing.
//
// Blanks, tabs and line feeds are skipped wherever they stand, also between the digits,
// after the sign and inside the exponent ("1 5 3" reads 153). Then come an optional sign,
// decimal digits with at most one period as decimal point (never the user's locale), and
// an optional exponent: E or e, an optional sign and at least one digit; an E that no
// digit follows ends the number before it, so "15E", "1e" and "1e+" read 15, 1 and 1. The
// first character that cannot continue the number ends it; a text without digits reads 0.
//
// "&H" or "&O" (either case) as the first characters read a hexadecimal or octal integer
// up to the first character that is not a digit of that base ("&H1E5" reads 485, "&H"
// alone 0). The prefix counts only at the start: after a sign the "&" ends the number, so
// "-&H10" reads 0. Such integers are summed up digit by digit in a double, exact up to
// 2^53 and rounded above that, however many digits they have.
//
// Returns std::nullopt only when the number lies beyond the range of a double (such as
// "1e400"); a number too small for a double reads 0.
std::optional<double> leadingNumber(const QString &frequencyText);

// True when the text's leading number is strictly greater than the threshold; a number
// beyond the range of a double never is.
bool aboveThreshold(const QString &frequencyText, double threshold);
