// What one `trelmo-ctl set` costs when it goes through the running window that holds the
// port (over a session bus of the benchmark's own), against the same command on a port of its
// own and against a plain C program that sends the same bytes (plainset.c). The window is the
// real trelmo-radio on the offscreen platform, holding one simulated receiver; the direct run
// and the plain program share a second one. The three take turns, started the cheapest way.
// Printed per line: min, median and max of each, the ratios of the medians, the goal (through
// the window at most twice the direct run) and the verdict.
//
//   bench_throughpanel [pty|paced|paced-16ms...]

#include "benchfigures.h"
#include "benchline.h"
#include "panelbus.h"
#include "serialportlibrary.h"
#include "sessionbus.h"
#include "simreceiver.h"
#include "spawn.h"
#include "timedrun.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int Rounds = 15;
constexpr double Goal = 2.0;

// The window on the receiver's port, until it holds the port on the bus.
bool startWindow(QProcess &window, const QString &folder, const QString &port)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QStringLiteral(TRELMO_RADIO_PATH),
                 {QStringLiteral("--settings-folder"), folder, QStringLiteral("--port"), port});
    if (!window.waitForStarted(10000))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = PanelBus::serviceOf(port);
    QElapsedTimer waited;
    waited.start();
    while (!bus.interface()->isServiceRegistered(service)) {
        if (waited.elapsed() > 20000 || window.state() != QProcess::Running) {
            std::fprintf(stderr, "the window did not come up on the bus as %s\n",
                         qPrintable(service));
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool benchOn(const BenchLine &line)
{
    line.printHeading();
    SimReceiver held(line.receiverOptions(0));
    SimReceiver own(line.receiverOptions(0));
    SerialPortLibrary probe;
    QTemporaryDir windowFolder;
    QTemporaryDir ctlFolder;
    if (!windowFolder.isValid() || !ctlFolder.isValid() ||
        !startReceiver(held, probe, windowFolder.path()) ||
        !startReceiver(own, probe, ctlFolder.path()))
        return false;
    QProcess window;
    const auto endWindow = qScopeGuard([&window] {
        window.terminate();
        if (!window.waitForFinished(10000)) {
            window.kill();
            window.waitForFinished();
        }
    });
    if (!startWindow(window, windowFolder.path(), held.slavePath()))
        return false;
    const QByteArray heldPort = held.slavePath().toLocal8Bit();
    const QByteArray ownPort = own.slavePath().toLocal8Bit();
    const QByteArray folder = ctlFolder.path().toLocal8Bit();
    RunTimes throughTimes;
    RunTimes directTimes;
    RunTimes plainTimes;
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray value = QByteArray::number(round % 64);
        const QByteArray expected = "p0\r" + value + '\r';
        const QList<QByteArray> set{"set", "volume", value};
        const double throughMs = timedRun(
            held,
            QList<QByteArray>{TRELMO_CTL_PATH, "--settings-folder", folder, "--port", heldPort} +
                set,
            expected);
        const double directMs = timedRun(
            own,
            QList<QByteArray>{TRELMO_CTL_PATH, "--settings-folder", folder, "--port", ownPort} +
                set,
            expected);
        const double plainMs =
            timedRun(own, {QByteArrayLiteral(PLAINSET_PATH), ownPort, "0", value}, expected);
        if (throughMs < 0 || directMs < 0 || plainMs < 0)
            return false;
        throughTimes.ms.append(throughMs);
        directTimes.ms.append(directMs);
        plainTimes.ms.append(plainMs);
    }
    throughTimes.print("through");
    directTimes.print("direct");
    plainTimes.print("plain C");
    std::printf("   ratio of the medians through / plain C %.2f\n",
                throughTimes.median() / plainTimes.median());
    printVerdict("ratio of the medians through / direct",
                 throughTimes.median() / directTimes.median(), Goal);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SessionBus bus;
    QString error;
    if (!bus.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bool ok = true;
    for (const BenchLine &line : chosenBenchLines(QCoreApplication::arguments()))
        ok = benchOn(line) && ok;
    return ok ? 0 : 1;
}
