#include "serialtransport.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int SerialTransport::descriptor() const
{
    return int(m_port.handle());
}

// The byte goes to the device at once, in one write of its own. When the line's output buffer
// is full (a receiver that has stopped reading), the write says "try again": that is waited
// on, up to the deadline, and the byte is dropped only when no room comes in that time.
// Any other failure is a device that has gone.
void SerialTransport::send(char byte, const QDeadlineTimer &deadline)
{
    if (!m_port.isOpen())
        return;
    for (;;) {
        const ssize_t written = ::write(descriptor(), &byte, 1);
        if (written == 1)
            return;
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForRoom(deadline))
                return;
            continue;
        }
        close();
        return;
    }
}

// Gives true when the line may take a byte again, or has something to say about why not (a
// hang-up, a signal): the next write tells. The window gets its passes meanwhile, as in
// every wait on the line.
bool SerialTransport::waitForRoom(const QDeadlineTimer &deadline)
{
    while (!deadline.hasExpired()) {
        m_waitPass.runIfDue();
        if (!m_port.isOpen())
            return false;
        pollfd room{descriptor(), POLLOUT, 0};
        if (::poll(&room, 1, m_waitPass.sliceMs(int(deadline.remainingTime()))) != 0)
            return true;
    }
    return false;
}

void SerialTransport::drain()
{
    if (!m_port.isOpen())
        return;
    while (tcdrain(descriptor()) != 0 && errno == EINTR) {
    }
}
