#pragma once

#include "benchline.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

// The main() of a benchmark that drives the window: runs one pass on each line chosen on the
// command line, the window keeping its settings files in a folder of its own, then prints the
// goal. Exits 0 when every pass was sound.
inline int runWindowBench(int argc, char **argv,
                          const std::function<bool(const BenchLine &, const QString &)> &pass,
                          const char *goal)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bool sound = true;
    for (const BenchLine &line : chosenBenchLines(QCoreApplication::arguments()))
        sound = pass(line, dir.path()) && sound;
    std::printf("\ngoal: %s\n", goal);
    return sound ? 0 : 1;
}
