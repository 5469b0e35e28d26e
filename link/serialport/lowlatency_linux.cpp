/*
 * Both functions read the driver's whole settings first, so that writing them back changes this
 * one flag alone.
 */
#include "lowlatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

bool LowLatency::request(int fd)
{
    serial_struct serial{};
    // A bit found set gives false: it is not ours to clear.
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
        return false;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

void LowLatency::giveBack(int fd)
{
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags &= ~ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
}
