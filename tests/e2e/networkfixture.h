#pragma once

#include "farreceiver.h"
#include "windowonport.h"

#include <QtTest>

// The window on the real serial library, talking to the simulated receiver through a real
// ser2net on 127.0.0.1 that serves the receiver's pseudo-terminal. The window starts when the
// test names the port (openWindow()), as a user's would.
struct NetworkFixture : WindowFixture, FarReceiver
{
    explicit NetworkFixture(SimReceiver::Options receiver = {}, Ser2net::Options server = {})
        : FarReceiver(receiver, server)
    {
    }
    ~NetworkFixture() { closeWindow(); }
};
