#pragma once

#include <QElapsedTimer>
#include <deque>
#include <functional>

// Keeps the serial line to one command at a time. A memory run lets window events run in the
// middle of its commands; whatever the user asks for then (a slider change, a tune press, the
// other band's run, reopening the port, closing the window) waits here and runs, in the order
// it was asked for, once the command under way is over. Nothing is ever refused.
class CommandQueue
{
public:
    using Request = std::function<void()>;

    // Runs the request now, or after the command under way and those that wait before it.
    void request(Request request);
    // A command is under way (possibly with others waiting behind it).
    bool busy() const { return m_running; }
    // How many requests wait behind the command under way.
    int waiting() const { return int(m_waiting.size()); }
    // Drops what still waits; the command under way runs to its end.
    void discardWaiting() { m_waiting.clear(); }
    // How long the command under way has been running; 0 while none is.
    qint64 commandElapsedMs() const { return m_running ? m_commandClock.elapsed() : 0; }
    // Runs whenever the last waiting command is over and the line is free again.
    void setIdleHandler(std::function<void()> handler) { m_onIdle = std::move(handler); }
    // Runs after a command when others wait behind it: the window takes the user's input of
    // the meantime there, as it would between two handlers, so that a close asked for then
    // drops what still waits instead of waiting for all of it.
    void setBetweenHandler(std::function<void()> handler) { m_between = std::move(handler); }

private:
    bool m_running = false;
    std::deque<Request> m_waiting;
    QElapsedTimer m_commandClock;
    std::function<void()> m_onIdle;
    std::function<void()> m_between;
};
