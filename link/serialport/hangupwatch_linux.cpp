#include "hangupwatch.h"

#include <QObject>
#include <sys/epoll.h>
#include <unistd.h>

// An epoll set of its own holds the terminal, and the event loop watches the set: it becomes
// readable only for what the set was asked about. Hang-ups and errors are always reported;
// "room to write" is asked for as an edge, because a hang-up wakes the terminal's writers
// with it, and the terminal's readers' wake-up, which every arriving byte brings, would not
// reach the set. An edge for room comes once after the program wrote, never for arrivals.
HangupWatch::HangupWatch() = default;

HangupWatch::~HangupWatch()
{
    stop();
}

bool HangupWatch::watch(int descriptor, std::function<void()> onHangUp)
{
    stop();
    m_watch = epoll_create1(EPOLL_CLOEXEC);
    if (m_watch < 0)
        return false;
    epoll_event wanted{};
    wanted.events = EPOLLOUT | EPOLLET | EPOLLHUP | EPOLLERR;
    wanted.data.fd = descriptor;
    if (epoll_ctl(m_watch, EPOLL_CTL_ADD, descriptor, &wanted) != 0) {
        stop();
        return false;
    }
    m_onHangUp = std::move(onHangUp);
    m_notifier = std::make_unique<QSocketNotifier>(m_watch, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { noticed(); });
    return true;
}

void HangupWatch::noticed()
{
    epoll_event events[4];
    const int count = epoll_wait(m_watch, events, 4, 0);
    for (int i = 0; i < count; ++i) {
        if (events[i].events & (EPOLLHUP | EPOLLERR)) {
            // Told once: the set is given up, and the terminal with it.
            const std::function<void()> onHangUp = m_onHangUp;
            stop();
            if (onHangUp)
                onHangUp();
            return;
        }
    }
}

void HangupWatch::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // Possibly from inside its own signal.
        m_notifier.release()->deleteLater();
    }
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    m_onHangUp = {};
}
