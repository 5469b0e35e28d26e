#pragma once

#include <QString>

// The parts of the advice on a serial port that depend on the system the panel runs on; each
// system has a file of its own.
namespace PortAdvice {

// A port name to show as an example, the way this system names a USB adapter.
QString exampleName();
// How to get the right to use a serial port, after the line that says it is refused.
QString noPermission();
// How to find and free a port that another program holds when no lock file names it; device
// is what the system calls it.
QString inUse(const QString &device);

} // namespace PortAdvice
