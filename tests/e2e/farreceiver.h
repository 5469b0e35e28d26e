#pragma once

#include "ser2net.h"
#include "simreceiver.h"

#include <QtGlobal>

// The simulated receiver on a pseudo-terminal, served by a real ser2net on 127.0.0.1 in a
// working directory of its own.
struct FarReceiver
{
    explicit FarReceiver(SimReceiver::Options receiver = {}, Ser2net::Options server = {})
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

    SimReceiver sim;
    Ser2net ser2net;
    bool started = false;
};
