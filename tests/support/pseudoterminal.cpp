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

int msLeft(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<Ms>(deadline - Clock::now()).count());
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    name = ptsname(master);
    slave = open(name.constData(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0)
        return;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal()
{
    hangUp();
    if (slave >= 0)
        close(slave);
}

termios PseudoTerminal::lineSettings() const
{
    termios settings{};
    tcgetattr(slave, &settings);
    return settings;
}

void PseudoTerminal::setLineSettings(speed_t speed, tcflag_t controlFlags, tcflag_t inputFlags)
{
    termios settings = lineSettings();
    cfsetspeed(&settings, speed);
    settings.c_cflag =
        (settings.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | controlFlags;
    settings.c_iflag = (settings.c_iflag & ~(IXON | IXOFF)) | inputFlags;
    tcsetattr(slave, TCSANOW, &settings);
}

void PseudoTerminal::send(const QByteArray &bytes)
{
    const auto deadline = Clock::now() + Ms(3000);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd pfd{master, POLLOUT, 0};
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
        pollfd pfd{master, POLLIN, 0};
        const int left = msLeft(deadline);
        if (left <= 0 || poll(&pfd, 1, left) <= 0)
            break;
        char chunk[4096];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

void PseudoTerminal::hangUp()
{
    if (master >= 0)
        close(master);
    master = -1;
}
