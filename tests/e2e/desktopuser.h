#pragma once

#include "panelwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QtTest>

// The user of a test's window as on a desktop: xdotool's keys and clicks.

inline bool onDisplay()
{
    return QGuiApplication::platformName() == "xcb";
}

// The user at the keyboard and the mouse: on a display, xdotool's input reaches the window
// system and waits in its queue while a command holds the window, as a user's does; elsewhere
// the test acts from a timer at the window's next event run.
class User
{
public:
    ~User() { finish(); }

    // xdotool's words, for example {"mousemove", "10", "20", "click", "1"}.
    void act(const QStringList &words)
    {
        m_xdotool.start("xdotool", words);
        QVERIFY2(m_xdotool.waitForStarted(), "xdotool is missing: scripts/install-packages");
    }
    bool done() const { return m_xdotool.state() == QProcess::NotRunning; }
    void finish()
    {
        if (m_xdotool.state() != QProcess::NotRunning)
            m_xdotool.waitForFinished(10000);
    }

private:
    QProcess m_xdotool;
};

inline QStringList moveTo(const QWidget *widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

inline QStringList moveToCentre(const QWidget *widget)
{
    return moveTo(widget, widget->rect().center());
}

inline bool showActive(PanelWindow &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    // On Wayland the compositor activates the window when it sees fit, and Qt's wait
    // returns at the exposure: wait for the activation itself.
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}
