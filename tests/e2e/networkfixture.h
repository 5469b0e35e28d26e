#pragma once

#include "ser2net.h"
#include "simreceiver.h"
#include "windowonport.h"

#include <QtTest>

// The window on the real serial library, talking to the simulated receiver through a real
// ser2net on 127.0.0.1 that serves the receiver's pseudo-terminal, in a working directory of
// its own. The window starts when the test names the port (openWindow()), as a user's would.
struct NetworkFixture : WindowFixture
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
    ~NetworkFixture() { closeWindow(); }

    SimReceiver sim;
    Ser2net ser2net;
    bool started = false;
};
