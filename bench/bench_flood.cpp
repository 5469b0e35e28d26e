// What a receiver that never stops talking costs the program: the real window on the serial
// library, against the simulated receiver flooding the line, on the bare pseudo-terminal (as
// fast as the terminal takes the bytes) and on a line paced like 38400 8N1. The window's own
// thread is measured over a few seconds while it drains once a second: its processor time as
// a share of one core, and its system calls per second.

#include "benchline.h"
#include "panelwindow.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "syscallcount.h"
#include "windowbench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int SettleMs = 1500;
constexpr int MeasureMs = 5000;
constexpr double GoalPercent = 0.5;

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool measureLine(const BenchLine &line, const QString &folder)
{
    line.printHeading();
    SimReceiver::Options options = line.receiverOptions(0);
    options.flood = true;
    SimReceiver sim(options);
    SerialPortLibrary serial;
    if (!startReceiver(sim, serial, folder))
        return false;
    auto form = std::make_unique<PanelWindow>(serial, folder);
    form->startUp();
    if (!serial.isOpen())
        return false;
    form->show();
    runEventsFor(SettleMs);

    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    SyscallCounter::startCounting();
    runEventsFor(MeasureMs);
    const SyscallCount calls = SyscallCounter::stopCounting();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double share = (threadCpuMs() - cpuBefore) / wallMs * 100;
    const double seconds = wallMs / 1000;
    const bool open = serial.isOpen();
    form->close();

    std::printf("window thread: %.2f %% of a core over %.1f s, goal at most %.1f %%  %s\n", share,
                seconds, GoalPercent, share <= GoalPercent ? "within goal" : "ABOVE GOAL");
    std::printf("    system calls per second: polls %.0f, reads %.0f, writes %.0f, other %.0f\n",
                calls.polls / seconds, calls.reads / seconds, calls.writes / seconds,
                (calls.drains + calls.ioctls + calls.sleeps + calls.others) / seconds);
    std::printf("    port %s\n", open ? "still open" : "CLOSED");
    return open;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray goal = "at most " + QByteArray::number(GoalPercent, 'f', 1) +
                            " % of a core while the receiver floods the line";
    return runWindowBench(argc, argv, measureLine, goal.constData());
}
