#pragma once

#include "form1.h"
#include "ser2net.h"
#include "simreceiver.h"
#include "watchedseriallibrary.h"
#include "windowonport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The window on the real serial library, talking to the simulated receiver through a real
// ser2net on 127.0.0.1 that serves the receiver's pseudo-terminal, in a working directory of
// its own.
struct NetworkFixture
{
    explicit NetworkFixture(SimReceiver::Options receiver = {}, Ser2net::Options server = {})
        : sim(receiver)
    {
        QString error;
        started = sim.start(&error);
        if (started) {
            server.device = sim.slavePath();
            started = ser2net.start(server, &error);
        }
        if (!started)
            qWarning("%s", qPrintable(error));
    }

    // Starts the window with the port file naming portName, as a user's would.
    void openWindow(const QString &portName)
    {
        form = startWindow(serial, dir.path(), portName, messages);
    }

    SimReceiver sim;
    Ser2net ser2net;
    bool started = false;
    QTemporaryDir dir;
    WatchedSerialLibrary serial;
    std::unique_ptr<Form1> form;
    QStringList messages;
};
