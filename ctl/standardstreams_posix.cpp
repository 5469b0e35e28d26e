#include "standardstreams.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace StandardStreams {

void holdClosed()
{
    // /dev/null opened the other way round: a read of "standard output" fails as a write to
    // "standard input" does.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
            if (held >= 0 && held != fd)
                ::close(held);
        }
    }
}

bool outputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

} // namespace StandardStreams
