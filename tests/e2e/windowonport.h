#pragma once

#include "scriptedwindow.h"
#include "testfiles.h"
#include "watchedseriallibrary.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The window on serial in folder, started as a user's would be with a port file naming
// portName; the messages it shows go to messages, its list of the system's ports is empty.
inline std::unique_ptr<ScriptedWindow> startWindow(SerialLibrary &serial, const QString &folder,
                                                   const QString &portName, QStringList &messages)
{
    putPortFile(folder, portName);
    auto window = std::make_unique<ScriptedWindow>(serial, folder);
    window->onMessage = [&messages](const QString &text) { messages << text; };
    window->ports = QList<PortEntry>{};
    window->startUp();
    return window;
}

// The window on the real serial library in a settings folder of its own. A fixture that
// starts a receiver for it closes the window before the receiver goes (closeWindow()).
struct WindowFixture
{
    void openWindow(const QString &portName)
    {
        window = startWindow(serial, dir.path(), portName, messages);
    }
    void closeWindow() { window.reset(); }

    // A file in the settings folder.
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    WatchedSerialLibrary serial;
    std::unique_ptr<ScriptedWindow> window;
    QStringList messages;
};
