#pragma once

#include <QObject>
#include <functional>

// Closes a transport whose device has gone once control is back in the event loop, outside
// the handler of the device's own signal that told it, and only when the transport has not
// been opened again meanwhile. Asked for more than once before then, it closes once.
class LaterClose
{
public:
    // The transport has been opened (again): a close asked for before does not apply to it.
    void opened() { ++m_openings; }
    // close runs in the event loop of context's thread; nothing runs once context is gone.
    void ask(QObject *context, std::function<void()> close);

private:
    quint64 m_openings = 0;
    bool m_queued = false;
};
