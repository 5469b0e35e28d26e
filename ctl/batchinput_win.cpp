/*
 * Reads the descriptor with the C runtime's _read, whose count comes back as an int, so one
 * request is capped at INT_MAX.
 */
#include "batchinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <io.h>
#include <limits>

qsizetype BatchInput::readSome(int descriptor, char *into, qsizetype size, QString *error)
{
    const int count = ::_read(descriptor, into,
                              unsigned(std::min<qsizetype>(size, std::numeric_limits<int>::max())));
    if (count >= 0)
        return qsizetype(count);
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
}
