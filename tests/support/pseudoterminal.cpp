/*
 * Plays the far end of a serial line. The constructor opens both ends of a pseudo-terminal and
 * sets the slave to raw mode; send() and receive() work on the non-blocking master and wait with
 * poll() until a deadline.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Zero or negative once the deadline has passed. Callers test for that first, as poll() takes a
// negative timeout as no limit.
int msLeft(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<Ms>(deadline - Clock::now()).count());
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened until it has been granted and unlocked.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_name = ptsname(m_master);
    m_slave = open(m_name.constData(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0)
        return;
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal()
{
    hangUp();
    if (m_slave >= 0)
        close(m_slave);
}

termios PseudoTerminal::lineSettings() const
{
    termios settings{};
    tcgetattr(m_slave, &settings);
    return settings;
}

// Clears the old bits before setting the new ones, so controlFlags has to name the character size,
// such as CS8; without one it is five bits.
void PseudoTerminal::setLineSettings(speed_t speed, tcflag_t controlFlags, tcflag_t inputFlags)
{
    termios settings = lineSettings();
    cfsetspeed(&settings, speed);
    settings.c_cflag =
        (settings.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | controlFlags;
    settings.c_iflag = (settings.c_iflag & ~(IXON | IXOFF)) | inputFlags;
    tcsetattr(m_slave, TCSANOW, &settings);
}

void PseudoTerminal::send(const QByteArray &bytes)
{
    const auto deadline = Clock::now() + Ms(3000);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd pfd{m_master, POLLOUT, 0};
        if (n < 0 && errno != EAGAIN)
            return;
        const int left = msLeft(deadline);
        if (left <= 0 || poll(&pfd, 1, left) <= 0)
            return;
    }
}

QByteArray PseudoTerminal::receive(qsizetype count, int timeoutMs)
{
    QByteArray bytes;
    const auto deadline = Clock::now() + Ms(timeoutMs);
    while (bytes.size() < count) {
        pollfd pfd{m_master, POLLIN, 0};
        const int left = msLeft(deadline);
        if (left <= 0 || poll(&pfd, 1, left) <= 0)
            break;
        // A read takes what is there, so the result can be longer than count: asked for 3 with 10
        // waiting, it returns 10.
        char chunk[4096];
        const ssize_t n = read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

void PseudoTerminal::hangUp()
{
    if (m_master >= 0)
        close(m_master);
    // Makes a second call, such as the destructor's, do nothing.
    m_master = -1;
}
