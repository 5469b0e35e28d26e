/*
 * Runs the close from a queued call and drops it when another opening was counted after it was
 * asked for.
 */
#include "laterclose.h"

void LaterClose::ask(QObject *context, std::function<void()> close)
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        context,
        [this, close = std::move(close), opening = m_openings] {
            m_queued = false;
            if (opening == m_openings)
                close();
        },
        Qt::QueuedConnection);
}
