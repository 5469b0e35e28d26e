#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

// Wakes the program when a terminal hangs up (an adapter pulled out, the far end of a
// pseudo-terminal closed) or fails, and not when bytes arrive: between commands nothing reads
// the line, and a receiver that talks on its own must not wake the program for each byte.
// Where the system offers no such watch, watch() gives false and the caller watches the line
// for bytes as before.
class HangupWatch
{
public:
    HangupWatch();
    ~HangupWatch();
    HangupWatch(const HangupWatch &) = delete;
    HangupWatch &operator=(const HangupWatch &) = delete;

    // Calls onHangUp from the event loop once the terminal at descriptor has hung up.
    bool watch(int descriptor, std::function<void()> onHangUp);
    void stop();

private:
    void noticed();

    int m_watch = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onHangUp;
};
