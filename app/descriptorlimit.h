#pragma once

#include <QString>

// The window system's libraries abort, or wedge beyond the reach of a stop signal, when they
// run out of file descriptors; the panel therefore makes sure of enough before it starts.
namespace DescriptorLimit {

// What the panel holds open at once, with room to spare: the window system's connection
// and its event descriptors, the serial port and its lock file, a settings file being saved
// with its temporary file, fonts being read, the accessibility bus. It keeps about twenty.
constexpr long Needed = 64;

// Raises the limit of open files to Needed where it is lower and the system allows.
// Gives false, with the reason for the user in *error, when the limit stays below it.
bool ensure(QString *error);

} // namespace DescriptorLimit
