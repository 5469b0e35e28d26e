/*
 * Runs a callback between the slices of a blocking wait: runIfDue() calls it and restarts the
 * timer, from which sliceMs() works out how long sleepFor() may sleep before the next call.
 */
#include "waitpass.h"

#include <algorithm>
#include <chrono>
#include <thread>

void WaitPass::set(std::function<void()> pass, int intervalMs)
{
    m_pass = std::move(pass);
    m_intervalMs = std::max(intervalMs, 1);
    m_sinceLast.invalidate();
}

void WaitPass::runIfDue()
{
    // A pass never runs inside another one.
    if (!m_pass || m_running)
        return;
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_intervalMs)
        return;
    m_running = true;
    m_pass();
    m_running = false;
    // Counted from the end of the pass, so a slow pass still leaves a full interval before the
    // next.
    m_sinceLast.start();
}

void WaitPass::served()
{
    if (m_pass && !m_running)
        m_sinceLast.start();
}

int WaitPass::sliceMs(int maxMs) const
{
    if (!m_pass || m_running || !m_sinceLast.isValid())
        return maxMs;
    const qint64 untilDue = m_intervalMs - m_sinceLast.elapsed();
    // At least 1 even when the pass is overdue or maxMs is 0, which also keeps the clamp's bounds
    // in order.
    return int(std::clamp<qint64>(untilDue, 1, std::max(maxMs, 1)));
}

void WaitPass::sleepFor(double milliseconds)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::nanoseconds;
    // Written this way round so that NaN returns too.
    if (!(milliseconds > 0))
        return;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<nanoseconds>(
                           std::chrono::duration<double, std::milli>(milliseconds));
    while (Clock::now() < end) {
        runIfDue();
        const nanoseconds left = end - Clock::now();
        if (left <= nanoseconds::zero())
            return;
        // Rounded up, since 0.4 ms would become 0; min() below still caps the sleep at what is
        // left.
        const int leftMs = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        std::this_thread::sleep_for(
            std::min<nanoseconds>(left, std::chrono::milliseconds(sliceMs(leftMs))));
    }
}
