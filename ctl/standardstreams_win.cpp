#include "standardstreams.h"

#include <cstdio>
#include <io.h>

namespace StandardStreams {

// Files and ports are opened as the system's handles here, never as the C runtime's numbers,
// so none of them can land on a standard stream's number.
void holdClosed() {}

bool outputIsTerminal()
{
    return ::_isatty(::_fileno(stdout)) != 0;
}

} // namespace StandardStreams
