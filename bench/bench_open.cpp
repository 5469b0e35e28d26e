// What one `trelmo-ctl set` costs against a plain C program that sends the same bytes and
// reads the same replies (plainset.c): both started the cheapest way, turn about, against
// the simulated receiver on a pseudo-terminal. The difference is trelmo-ctl's start, its
// settings and the opening of the port. Beside them, started the same way, the floor of any
// Qt program (qtfloor.cpp: Qt Core loaded, nothing done), which trelmo-ctl cannot go below.
// Printed per line: min, median and max of each, the ratio of the medians trelmo-ctl / plain C
// with the goal and the verdict, and where the floor stands between them.
//
//   bench_open [--ctl PATH] [pty|paced|paced-16ms...]
//
// --ctl times another build's trelmo-ctl against this one's plain program.

#include "benchfigures.h"
#include "benchline.h"
#include "simreceiver.h"
#include "spawn.h"
#include "timedrun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Rounds = 15;
constexpr double Goal = 2.0;

bool benchOn(const BenchLine &line, const QByteArray &ctl)
{
    line.printHeading();
    SimReceiver sim(line.receiverOptions(0));
    QTemporaryDir folder;
    if (!startReceiver(sim, folder))
        return false;
    const QByteArray device = sim.slavePath().toLocal8Bit();
    RunTimes ctlTimes;
    RunTimes plainTimes;
    RunTimes floorTimes;
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray value = QByteArray::number(round % 64);
        const QByteArray expected = "p0\r" + value + '\r';
        const double ctlMs = timedRun(sim,
                                      {ctl, "--settings-folder", folder.path().toLocal8Bit(),
                                       "--port", device, "set", "volume", value},
                                      expected);
        const double plainMs =
            timedRun(sim, {QByteArrayLiteral(PLAINSET_PATH), device, "0", value}, expected);
        const double floorMs = timedStart({QByteArrayLiteral(QTFLOOR_PATH)});
        if (ctlMs < 0 || plainMs < 0 || floorMs < 0)
            return false;
        ctlTimes.ms.append(ctlMs);
        plainTimes.ms.append(plainMs);
        floorTimes.ms.append(floorMs);
    }
    ctlTimes.print("trelmo-ctl");
    plainTimes.print("plain C");
    floorTimes.print("Qt floor");
    printVerdict("ratio of the medians trelmo-ctl / plain C",
                 ctlTimes.median() / plainTimes.median(), Goal);
    std::printf(
        "   the floor of a Qt program: Qt floor / plain C %.2f, trelmo-ctl / Qt floor %.2f\n",
        floorTimes.median() / plainTimes.median(), ctlTimes.median() / floorTimes.median());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    QByteArray ctl = TRELMO_CTL_PATH;
    if (const qsizetype at = arguments.indexOf("--ctl"); at > 0 && at + 1 < arguments.size()) {
        ctl = arguments.at(at + 1).toLocal8Bit();
        arguments.remove(at, 2);
    }
    std::printf("trelmo-ctl: %s\n", ctl.constData());
    bool ok = true;
    for (const BenchLine &line : chosenBenchLines(arguments))
        ok = benchOn(line, ctl) && ok;
    return ok ? 0 : 1;
}
