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
    // A request without a merge key never replaces another.
    static constexpr int NoMergeKey = -1;

    // Runs the request now, or after the command under way and those that wait before it.
    // A request with a merge key takes the place of a waiting one with the same key: of
    // several changes of one setting that pile up behind a slow command, only the newest
    // goes out.
    void request(Request request, int mergeKey = NoMergeKey);
    // A command is under way (possibly with others waiting behind it).
    bool busy() const { return m_running; }
    // How many requests wait behind the command under way.
    int waiting() const { return int(m_waiting.size()); }
    // Drops what still waits; the command under way runs to its end.
    void discardWaiting() { m_waiting.clear(); }
    // How long the command under way has been running; 0 while none is.
    qint64 commandElapsedMs() const { return m_running ? m_commandClock.elapsed() : 0; }
    // Runs when a command begins on a free line: from the event loop, whose events have just
    // run, never behind another command.
    void setStartHandler(std::function<void()> handler) { m_onStart = std::move(handler); }
    // Runs whenever the last waiting command is over and the line is free again.
    void setIdleHandler(std::function<void()> handler) { m_onIdle = std::move(handler); }
    // Runs after every command, the last one too, while the queue still counts as busy: the
    // window takes the user's input of the meantime there, so that what it asks for waits
    // here (and merges) instead of starting a command of its own, and a close asked for then
    // drops it.
    void setAfterEachHandler(std::function<void()> handler) { m_afterEach = std::move(handler); }
    // Runs after a command when others wait behind it: the window takes the user's input of
    // the meantime there, as it would between two handlers, so that a close asked for then
    // drops what still waits instead of waiting for all of it.
    void setEventRun(std::function<void()> handler) { m_eventRun = std::move(handler); }

private:
    struct Waiting
    {
        Request run;
        int mergeKey;
    };

    bool m_running = false;
    std::deque<Waiting> m_waiting;
    QElapsedTimer m_commandClock;
    std::function<void()> m_onStart;
    std::function<void()> m_onIdle;
    std::function<void()> m_afterEach;
    std::function<void()> m_eventRun;
};
