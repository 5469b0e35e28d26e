#pragma once

#include "panelwindow.h"
#include "scripteddialogs.h"

#include <functional>
#include <optional>

// The window with its user scripted: messages and questions are logged instead of shown, the
// dialogs give what the script holds, and the port list is the test's own where it sets one.
class ScriptedWindow : public PanelWindow, public ScriptedDialogs
{
public:
    using PanelWindow::PanelWindow;

    // Runs at each message, with its text whole.
    std::function<void(const QString &text)> onMessage;
    // Runs at each message, question and dialog, as one line: "message TEXT", "question TEXT",
    // "folder dialog", "file dialog SUGGESTED".
    std::function<void(const QString &step)> onStep;
    // The serial ports the window lists; the system's own while unset.
    std::optional<QList<PortEntry>> ports;
    // Messages and questions come up in the window's own boxes, as a user sees them, once
    // they are logged.
    bool showsBoxes = false;

protected:
    void showMessageBox(const QString &text) override
    {
        step("message " + text);
        if (onMessage)
            onMessage(text);
        if (showsBoxes)
            PanelWindow::showMessageBox(text);
    }
    int askWithMessageBox(const QString &text, const QStringList &choices) override
    {
        step("question " + text);
        return showsBoxes ? PanelWindow::askWithMessageBox(text, choices) : nextAnswer(choices);
    }
    QString folderDialog(const QString &, const QString &) override
    {
        step("folder dialog");
        return nextFolder();
    }
    QString saveFileDialog(const QString &, const QString &suggested) override
    {
        step("file dialog " + suggested);
        return nextSaveFile();
    }
    QList<PortEntry> systemPorts() const override
    {
        return ports ? *ports : PanelWindow::systemPorts();
    }

private:
    void step(const QString &what)
    {
        if (onStep)
            onStep(what);
    }
};
