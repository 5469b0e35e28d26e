#include "stopsignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopSignalSockets[2] = {-1, -1};

void noteStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopSignalSockets[0], &byte, 1);
}

} // namespace

// SIGTERM, SIGINT and SIGHUP close the window as its close box does, so that the station
// lists and the port name are saved. A signal handler may only write to a socket; the event
// loop reads it. A signal that was ignored when the program started (nohup) stays ignored.
void closeOnStopSignals(QWidget &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopSignalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(stopSignalSockets[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(stopSignalSockets[1], &byte, 1);
        window.close();
    });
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

#else

void closeOnStopSignals(QWidget &) {}

#endif
