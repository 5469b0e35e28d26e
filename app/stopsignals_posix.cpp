#include "stopsignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopSignalSockets[2] = {-1, -1};
volatile std::sig_atomic_t stopSignalCame = 0;

// Runs inside the signal, so it must never wait: the socket does not block. When it is full,
// the event loop has a wake-up still to read and the byte that does not fit is not missed.
void noteStopSignal(int)
{
    const int savedErrno = errno;
    stopSignalCame = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopSignalSockets[0], &byte, 1);
    errno = savedErrno;
}

bool neitherBlocksNorInherits(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

void takeStopRequests(QWidget &window)
{
    // However many signals came, they all ask for the same.
    char bytes[256];
    while (::read(stopSignalSockets[1], bytes, sizeof bytes) > 0) {
    }
    // A message box or dialog in the way goes as if the user had closed it; one that comes up
    // while the window closes (a save that failed) goes with the next signal.
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    window.close();
}

} // namespace

bool stopSignalArrived()
{
    return stopSignalCame != 0;
}

// SIGTERM, SIGINT and SIGHUP close the window as its close box does, so that the station
// lists and the port name are saved. A signal handler may only write to a socket; the event
// loop reads it. A signal that was ignored when the program started (nohup) stays ignored.
void closeOnStopSignals(QWidget &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopSignalSockets) != 0)
        return;
    if (!neitherBlocksNorInherits(stopSignalSockets[0]) ||
        !neitherBlocksNorInherits(stopSignalSockets[1])) {
        for (int &fd : stopSignalSockets) {
            ::close(fd);
            fd = -1;
        }
        return;
    }
    auto *notifier = new QSocketNotifier(stopSignalSockets[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window,
                     [&window] { takeStopRequests(window); });
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int stopSignal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old = {};
        if (sigaction(stopSignal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(stopSignal, &action, nullptr);
    }
}
