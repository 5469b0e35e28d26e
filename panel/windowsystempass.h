#pragma once

#include <QObject>

// One pass of the window's event processing inside a wait on the serial line: painting,
// exposure, resizing, the window system's pings and close requests. Mouse and key input stay
// queued in order, timers (the receive drain among them) wait, and socket notifiers, the
// serial port's own among them, do not fire until the event loop proper runs again.
class WindowSystemPass : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void run();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
