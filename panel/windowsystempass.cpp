#include "windowsystempass.h"

#include <QCoreApplication>
#include <QEvent>

void WindowSystemPass::run()
{
    // The GLib event dispatcher polls socket notifiers whatever the flags say; their event is
    // held back here instead. Their descriptors stay ready, so they fire on the next pass of
    // the event loop proper.
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowSystemPass::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::SockAct)
        return true;
    return QObject::eventFilter(watched, event);
}
