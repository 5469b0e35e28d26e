#pragma once

#include "simreceiver.h"

#include <QString>
#include <QtGlobal>

// Starts a test's simulated receiver; when it cannot start, the test's log says why.
inline bool simStarted(SimReceiver &sim)
{
    QString error;
    if (sim.start(&error))
        return true;
    qWarning("simulated receiver: %s", qPrintable(error));
    return false;
}
