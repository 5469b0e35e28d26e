/*
 * Runs requests one after another inside the call that found the line free; a request made during
 * that time only joins the waiting list.
 */
#include "commandqueue.h"

#include <algorithm>

void CommandQueue::request(Request request, int mergeKey)
{
    if (mergeKey != NoMergeKey) {
        const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [&](const Waiting &w) { return w.mergeKey == mergeKey; });
        if (same != m_waiting.end()) {
            same->run = std::move(request);
            return;
        }
    }
    m_waiting.push_back({std::move(request), mergeKey});
    if (m_running)
        return;
    m_running = true;
    if (m_onStart)
        m_onStart();
    while (!m_waiting.empty()) {
        Request next = std::move(m_waiting.front().run);
        // Taken off the list before it runs, so a request with the same key made meanwhile waits
        // instead of replacing the one under way.
        m_waiting.pop_front();
        m_commandClock.start();
        next();
        if (m_afterEach)
            m_afterEach();
        if (!m_waiting.empty() && m_eventRun)
            m_eventRun();
    }
    m_running = false;
    if (m_onIdle)
        m_onIdle();
}
