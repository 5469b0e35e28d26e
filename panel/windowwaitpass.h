#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

class QEvent;

// One pass of the window's event processing inside a wait on the serial line: painting,
// exposure, resizing, the window system's pings and close requests. Timers (the receive drain
// among them) wait, and socket notifiers, the serial port's own among them, do not fire until
// the event loop proper runs again.
//
// Mouse and key input that comes in meanwhile is taken from the window system and held here,
// in order, unhandled, until the window gives it back at a point where the user's input may
// run (an event run, the end of a command). Taking it out of the window system's queue lets
// the window's shortcuts see each key as it comes: the ones that close the window or stop a
// memory run act at once, ahead of the clicks that wait.
class WindowWaitPass : public QObject
{
    Q_OBJECT

public:
    explicit WindowWaitPass(QObject *parent = nullptr);
    ~WindowWaitPass() override;

    void run();
    // Hands the held input to its windows, oldest first, as the window system would have.
    void giveBackHeldInput();
    void dropHeldInput();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldEvent
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    // How long one pass goes on answering calls, and how long it waits for the next one.
    static constexpr int CallsForMs = 20;
    static constexpr int NextCallWithinMs = 3;

    bool m_holding = false;
    bool m_callServed = false;
    bool m_givingBack = false;
    std::deque<HeldEvent> m_held;
};
