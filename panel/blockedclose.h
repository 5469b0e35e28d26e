#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

// The window system asks a window to close (its close box, the desktop's close key) while a
// modal message box blocks it: Qt lets such a request through to the box alone and drops it
// for the window, so the user's close would be forgotten. This filter sees the request before
// Qt does and hands it to the window once the event at hand is over; the window then closes
// the box and itself, as a stop signal does. Only window systems that need it watch for it;
// elsewhere it does nothing.
class BlockedCloseWatch : public QAbstractNativeEventFilter
{
public:
    explicit BlockedCloseWatch(QWidget *window);
    ~BlockedCloseWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> m_window;
};
