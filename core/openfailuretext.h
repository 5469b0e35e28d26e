#pragma once

#include <QString>

struct OpenFailure;

// Turns a failed open of the serial port into the text of the message box: the line
// "COM Interface Error" as it always was, then the cause and what the user can do about it.
namespace OpenFailureText {

constexpr const char *FirstLine = "COM Interface Error";

// The whole message: the first line, a blank line, then details().
QString text(const OpenFailure &failure);
// Cause and remedy in a few short lines, without the first line.
QString details(const OpenFailure &failure);

} // namespace OpenFailureText
