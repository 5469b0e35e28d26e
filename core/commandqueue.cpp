#include "commandqueue.h"

void CommandQueue::request(Request request)
{
    m_waiting.push_back(std::move(request));
    if (m_running)
        return;
    m_running = true;
    while (!m_waiting.empty()) {
        Request next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_commandClock.start();
        next();
        if (!m_waiting.empty() && m_between)
            m_between();
    }
    m_running = false;
    if (m_onIdle)
        m_onIdle();
}
