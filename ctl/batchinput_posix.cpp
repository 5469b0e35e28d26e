/*
 * Reads the descriptor with read(), starting over when a signal interrupts the call, so that EINTR
 * never reaches next() as a failure.
 */
#include "batchinput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

qsizetype BatchInput::readSome(int descriptor, char *into, qsizetype size, QString *error)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, into, size_t(size));
        if (count >= 0)
            return qsizetype(count);
        if (errno != EINTR) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
    }
}
