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

// A started window on the recording serial library, in a working directory of its own so
// that the settings files it reads and writes are the test's.
struct PanelFixture
{
    PanelFixture()
    {
        QDir::setCurrent(dir.path());
        form = std::make_unique<Form1>(serial);
        form->showMessage = [this](const QString &text) { serial.mark("message " + text); };
        form->portSource = [] { return QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}}; };
    }

    void start()
    {
        form->startUp();
        serial.calls.clear();
    }

    template <typename Widget> Widget *find(const QString &name, int index = -1) const
    {
        for (Widget *widget : form->findChildren<Widget *>(name)) {
            if (index < 0 || widget->property("index").toInt() == index)
                return widget;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    std::unique_ptr<Form1> form;
};
