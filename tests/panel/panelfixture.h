#pragma once

#include "form1.h"
#include "recordingseriallibrary.h"
#include "slotgrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A window on the recording serial library, keeping its settings files in a folder of the
// test's own (a fresh one unless the test names one).
struct PanelFixture
{
    explicit PanelFixture(const QString &settingsFolder = {})
        : folder(settingsFolder.isEmpty() ? dir.path() : settingsFolder)
    {
        form = std::make_unique<Form1>(serial, folder);
        form->showMessage = [this](const QString &text) { serial.mark("message " + text); };
        form->askQuestion = [this](const QString &text, const QStringList &choices) {
            serial.mark("question " + text);
            return answers.isEmpty() ? int(choices.size()) - 1 : answers.takeFirst();
        };
        form->folderDialog = [this](const QString &, const QString &) {
            serial.mark("folder dialog");
            return folders.isEmpty() ? QString() : folders.takeFirst();
        };
        form->saveFileDialog = [this](const QString &, const QString &suggested) {
            serial.mark("file dialog " + suggested);
            return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
        };
        form->portSource = [] { return QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}}; };
    }

    void start()
    {
        form->startUp();
        serial.calls.clear();
    }

    // Shows the window with the keyboard focus. On a real display the window system gives
    // the focus: ask for it once the window is mapped (there is no window manager on the
    // test's display to do it).
    bool showActive()
    {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    // A file in the settings folder.
    QString path(const QString &name) const { return QDir(folder).filePath(name); }

    // A control by its layout name, and for a control array its index.
    template <typename Widget> Widget *find(const QString &name, int index = -1) const
    {
        for (Widget *widget : form->findChildren<Widget *>(name)) {
            if (index < 0 || widget->property("index").toInt() == index)
                return widget;
        }
        return nullptr;
    }

    QLineEdit *frequencyBox(Band band, int index) const
    {
        return form->slotGrid(band).frequencyBox(index);
    }
    QLineEdit *nameBox(Band band, int index) const { return form->slotGrid(band).nameBox(index); }

    QTemporaryDir dir;
    QString folder;
    RecordingSerialLibrary serial;
    std::unique_ptr<Form1> form;
    // What the user answers to the questions to come, in turn; once they are used up, the
    // last answer of each question (the one that changes nothing).
    QList<int> answers;
    // What the folder dialogs and the dialogs for a file to save under give, in turn; once
    // they are used up, the user cancels.
    QStringList folders;
    QStringList saveFiles;
};
