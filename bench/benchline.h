#pragma once

#include "portfile.h"
#include "serialportlibrary.h"
#include "simreceiver.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

// A line the benchmarks run on: the bare pseudo-terminal, where bytes cost no wire time, or
// the simulated receiver pacing the bytes as 38400 8N1 does, without and with the 16 ms that
// a USB adapter's latency timer holds received bytes by default.
struct BenchLine
{
    const char *name;
    bool paced;
    int latencyMs;

    SimReceiver::Options receiverOptions(int replyDelayMs) const
    {
        SimReceiver::Options options;
        options.paced = paced;
        options.latencyMs = latencyMs;
        options.replyDelayMs = replyDelayMs;
        return options;
    }
    void printHeading() const
    {
        std::printf("\n== line: %s (%s, adapter latency %d ms)\n", name,
                    paced ? "paced, 260 us a byte" : "no wire time", latencyMs);
    }
};

inline const QList<BenchLine> &allBenchLines()
{
    static const QList<BenchLine> lines{
        {"pty", false, 0},
        {"paced", true, 0},
        {"paced-16ms", true, 16},
    };
    return lines;
}

// The lines named on the command line (pty, paced, paced-16ms), all of them when none is.
inline QList<BenchLine> chosenBenchLines(const QStringList &arguments)
{
    QList<BenchLine> chosen;
    for (const BenchLine &line : allBenchLines()) {
        if (arguments.contains(QString::fromLatin1(line.name)))
            chosen << line;
    }
    return chosen.isEmpty() ? allBenchLines() : chosen;
}

// Starts the receiver and names its terminal in COM.ini in folder, where the window reads it.
// The port is tried first, so that one that does not open ends the benchmark instead of
// leaving a message box up in front of the window.
inline bool startReceiver(SimReceiver &sim, SerialPortLibrary &library, const QString &folder)
{
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return false;
    }
    if (!PortFile::write(QDir(folder).filePath(PortFile::FileName), sim.slavePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (library.OPENCOM(SerialLibrary::connectString(sim.slavePath()).toLocal8Bit()) == 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.slavePath()));
        return false;
    }
    library.CLOSECOM();
    return true;
}

// The same in a settings folder of the bench's own, for a program started against it.
inline bool startReceiver(SimReceiver &sim, const QTemporaryDir &folder)
{
    SerialPortLibrary probe;
    return folder.isValid() && startReceiver(sim, probe, folder.path());
}
