#include "blockedclose.h"

// A window system that hands a blocked window's close request on, or has none.
BlockedCloseWatch::BlockedCloseWatch(QWidget *window) : m_window(window) {}

BlockedCloseWatch::~BlockedCloseWatch() = default;

bool BlockedCloseWatch::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    return false;
}
