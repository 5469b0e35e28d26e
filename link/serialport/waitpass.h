#pragma once

#include <QElapsedTimer>
#include <functional>

// What the serial library does while a routine waits on the line (a pause, a wait for a
// reply): it cuts the wait into slices and calls the pass the program gave it between them,
// at least every interval, so the window can repaint and answer the window system. A wait
// still ends at its deadline; without a pass it is one wait as before.
class WaitPass
{
public:
    void set(std::function<void()> pass, int intervalMs);

    // Runs the pass when an interval has gone by since the last one.
    void runIfDue();
    // The window's events ran just now, as they do before a command that begins from the
    // event loop: the next pass is due an interval from now. A command whose replies come
    // within the interval then runs no pass at all.
    void served();
    // How long to wait, at most maxMs, before the next pass is due; maxMs when no pass is set.
    int sliceMs(int maxMs) const;
    // Blocks for that long, running the pass when due.
    void sleepFor(double milliseconds);

    // The program asked, from inside a pass, that the open under way give up.
    void abandonOpening() { m_openingAbandoned = true; }
    bool openingAbandoned() const { return m_openingAbandoned; }
    // An open begins: an earlier request to give up does not apply to it.
    void openingBegins() { m_openingAbandoned = false; }

private:
    std::function<void()> m_pass;
    int m_intervalMs = 0;
    QElapsedTimer m_sinceLast;
    bool m_running = false;
    bool m_openingAbandoned = false;
};
