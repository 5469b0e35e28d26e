#pragma once

#include <QString>

struct OpenFailure;

// The cause and the remedy of a failed open of a port on another computer, for the message
// box below "COM Interface Error".
namespace NetworkOpenError {

QString details(const OpenFailure &failure);
// For a serial port name that looks like HOST:PORT: how to name a network port instead;
// empty for any other name.
QString hintForHostAndPort(const QString &typed);

} // namespace NetworkOpenError
