#pragma once

#include "simreceiver.h"
#include "spawn.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <cstdio>

// Runs the program, started the cheapest way, and gives its time in ms, or a negative number
// when it did not end with status 0.
inline double timedStart(const QList<QByteArray> &arguments)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = spawnProgram(arguments);
    const int status = pid < 0 ? -1 : waitForProgram(pid);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (status != 0) {
        std::fprintf(stderr, "%s: status %d\n", arguments.first().data(), status);
        return -1;
    }
    return ms;
}

// The same for a program that talks to the receiver: a negative number also when the
// receiver did not get exactly the expected bytes.
inline double timedRun(SimReceiver &sim, const QList<QByteArray> &arguments,
                       const QByteArray &expected)
{
    const qsizetype before = sim.receivedBytes().size();
    const double ms = timedStart(arguments);
    sim.waitForBytes(int(before + expected.size()), 1000);
    if (ms < 0 || sim.receivedBytes().mid(before) != expected) {
        std::fprintf(stderr, "%s: the receiver got \"%s\"\n", arguments.first().data(),
                     sim.receivedBytes().mid(before).toPercentEncoding().data());
        return -1;
    }
    return ms;
}
