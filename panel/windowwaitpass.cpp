#include "windowwaitpass.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

WindowWaitPass::WindowWaitPass(QObject *parent) : QObject(parent) {}

WindowWaitPass::~WindowWaitPass() = default;

void WindowWaitPass::run()
{
    // The GLib event dispatcher polls socket notifiers whatever the flags say; their event is
    // held back here instead. Their descriptors stay ready, so they fire on the next pass of
    // the event loop proper.
    QCoreApplication::instance()->installEventFilter(this);
    m_holding = true;
    // A call that comes over the bus (a screen reader asking for a control's name, say)
    // reaches the window as a call event, one at a time: the bus's own thread takes the next
    // one off the line only once this one is answered. A screen reader asks many in a row
    // for one notification, so one pass would answer one of them and the reader would fall
    // seconds behind the run. The pass goes on while they come, for a bounded time.
    const QDeadlineTimer end(CallsForMs);
    QDeadlineTimer nextCall;
    for (;;) {
        m_callServed = false;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        if (m_callServed)
            nextCall.setRemainingTime(NextCallWithinMs);
        if (nextCall.hasExpired() || end.hasExpired())
            break;
        QThread::yieldCurrentThread();
    }
    m_holding = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

void WindowWaitPass::giveBackHeldInput()
{
    // Input given back may start a command whose waits hold more: that joins the end of the
    // list, and this loop hands it on in its turn.
    if (m_givingBack)
        return;
    m_givingBack = true;
    while (!m_held.empty()) {
        const HeldEvent held = std::move(m_held.front());
        m_held.pop_front();
        // As it came from the window system: spontaneous, to the window it was meant for, so
        // that a click gives the focus and a key goes to the control that holds it now.
        if (held.receiver)
            QCoreApplication::instance()->notify(held.receiver, held.event.get());
    }
    m_givingBack = false;
}

void WindowWaitPass::dropHeldInput()
{
    m_held.clear();
}

bool WindowWaitPass::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::SockAct)
        return true;
    if (m_holding && event->type() == QEvent::MetaCall) {
        m_callServed = true;
    }
    // Input reaches a window first; held there, no control sees it until it is given back.
    if (m_holding && event->isInputEvent() && event->spontaneous() && watched->isWindowType()) {
        m_held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return QObject::eventFilter(watched, event);
}
