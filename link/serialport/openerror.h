#pragma once

#include "openfailure.h"

#include <QSerialPort>
#include <QString>

// The cause of a failed open of the serial port, from what the library found out on the way
// and what QSerialPort and the system said. The words for the user are the panel's.
namespace OpenError {

OpenFailureCause causeOf(const OpenFailure &failure, QSerialPort::SerialPortError reported);
// Sets the cause of failure, and the name of what QSerialPort reported.
void conclude(OpenFailure &failure, QSerialPort::SerialPortError reported);
// Whether the calling user may read and write the device at path.
bool mayReadWrite(const QString &path);
// What QSerialPort's permission error means on this system.
OpenFailureCause causeOfPermissionError();

} // namespace OpenError
