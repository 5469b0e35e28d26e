#pragma once

#include "properties.h"
#include "recordingseriallibrary.h"
#include "scriptedwindow.h"
#include "slotgrid.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// A control (or the drain timer) of the window, reached through the window's accessors, for the
// tables of tests.
using Handle = std::function<QObject *(PanelWindow &window)>;
Q_DECLARE_METATYPE(Handle)

namespace Handles {

inline Handle window()
{
    return [](PanelWindow &window) { return &window; };
}
inline Handle frame(Band band)
{
    return [band](PanelWindow &window) { return window.frame(band); };
}
inline Handle numberLabel(Band band, int index)
{
    return [=](PanelWindow &window) { return window.slotGrid(band).numberLabel(index); };
}
inline Handle frequencyBox(Band band, int index)
{
    return [=](PanelWindow &window) { return window.slotGrid(band).frequencyBox(index); };
}
inline Handle tuneButton(Band band, int index)
{
    return [=](PanelWindow &window) { return window.slotGrid(band).tuneButton(index); };
}
inline Handle nameBox(Band band, int index)
{
    return [=](PanelWindow &window) { return window.slotGrid(band).nameBox(index); };
}
inline Handle memoryButton(Band band)
{
    return [band](PanelWindow &window) { return window.memoryButton(band); };
}
inline Handle slider(int property)
{
    return [property](PanelWindow &window) { return window.slider(property); };
}
inline Handle captionLabel(int property)
{
    return [property](PanelWindow &window) { return window.captionLabel(property); };
}
inline Handle valueLabel(int property)
{
    return [property](PanelWindow &window) { return window.valueLabel(property); };
}
inline Handle portBox()
{
    return [](PanelWindow &window) { return window.portBox(); };
}
inline Handle openButton()
{
    return [](PanelWindow &window) { return window.openButton(); };
}
inline Handle drainTimer()
{
    return [](PanelWindow &window) { return window.drainTimer(); };
}

} // namespace Handles

// A window on the recording serial library, keeping its settings files in a folder of the
// test's own (a fresh one unless the test names one).
struct PanelFixture
{
    explicit PanelFixture(const QString &settingsFolder = {})
        : folder(settingsFolder.isEmpty() ? dir.path() : settingsFolder)
    {
        window = std::make_unique<ScriptedWindow>(serial, folder);
        window->onStep = [this](const QString &step) { serial.mark(step); };
        window->ports = QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}};
    }

    void start()
    {
        window->startUp();
        serial.calls.clear();
    }

    // Shows the window with the keyboard focus. On a real display the window system gives
    // the focus: ask for it once the window is mapped (the test's display may have no
    // window manager to do it).
    bool showActive()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->activateWindow();
        // On Wayland the compositor activates the window when it sees fit, and Qt's wait
        // returns at the exposure: wait for the activation itself.
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); });
    }

    // The widget a handle reaches.
    QWidget *widget(const Handle &control) const
    {
        return qobject_cast<QWidget *>(control(*window));
    }

    // A file in the settings folder.
    QString path(const QString &name) const { return QDir(folder).filePath(name); }

    QLineEdit *frequencyBox(Band band, int index) const
    {
        return window->slotGrid(band).frequencyBox(index);
    }
    QLineEdit *nameBox(Band band, int index) const { return window->slotGrid(band).nameBox(index); }

    QTemporaryDir dir;
    QString folder;
    RecordingSerialLibrary serial;
    std::unique_ptr<ScriptedWindow> window;
};

// Where a horizontal slider's thumb is drawn now, in the slider's own coordinates.
inline QRect thumbRect(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}
