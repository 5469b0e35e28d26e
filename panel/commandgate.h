#pragma once

#include <deque>
#include <functional>

// Keeps the serial line to one command at a time. A memory run lets window events run in the
// middle of its commands; whatever the user asks for then (a slider change, a tune press, the
// other band's run, reopening the port, closing the window) waits here and runs, in the order
// it was asked for, once the command under way is over.
class CommandGate
{
public:
    using Request = std::function<void()>;

    // Runs the request now, or after the command under way.
    void request(Request request);
    bool busy() const { return running; }
    // Drops what still waits, for example once the window has shut down.
    void discardWaiting() { waiting.clear(); }

private:
    bool running = false;
    std::deque<Request> waiting;
};
