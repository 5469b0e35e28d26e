// How the panel meets a port that goes away and comes back as something else: the receiver's
// pseudo-terminal ends, and another program's terminal appears at once under the name the
// panel opened (a link, as a program that offers its terminal under a fixed name makes it).
// The real window on the serial library, five times. Printed per run and as min, median and
// max: after how long the port box showed the port gone, whether the panel opened the other
// terminal (and after how long), and what a slider change made three seconds later put on
// that terminal. The port must be shown gone, and the other terminal never opened.

#include "benchfigures.h"
#include "panelwindow.h"
#include "portfile.h"
#include "serialportlibrary.h"
#include "simreceiver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int Runs = 5;
// Three looks of the panel for the port.
constexpr int WatchMs = 3000;

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Outcome
{
    double goneShownMs = -1; // negative: never shown
    double reopenedMs = -1;  // negative: not reopened
    qsizetype bytesToOther = 0;
};

bool oneRun(Outcome &outcome)
{
    SimReceiver receiver;
    SimReceiver other;
    QTemporaryDir folder;
    QString error;
    if (!receiver.start(&error) || !other.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return false;
    }
    const QString link = QDir(folder.path()).filePath("radio");
    if (!QFile::link(receiver.slavePath(), link) ||
        !PortFile::write(QDir(folder.path()).filePath(PortFile::FileName), link, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    SerialPortLibrary serial;
    auto form = std::make_unique<PanelWindow>(serial, folder.path());
    form->startUp();
    form->show();
    runEventsFor(200);
    if (!serial.isOpen())
        return false;

    QElapsedTimer since;
    since.start();
    receiver.vanish();
    QFile::remove(link);
    QFile::link(other.slavePath(), link);
    while (since.elapsed() < WatchMs) {
        runEventsFor(2);
        const double ms = since.nsecsElapsed() / 1e6;
        if (outcome.goneShownMs < 0 && form->portBox()->toolTip().contains("Gone"))
            outcome.goneShownMs = ms;
        if (outcome.reopenedMs < 0 && serial.isOpen())
            outcome.reopenedMs = ms;
    }
    QTest::keyClick(form->slider(0), Qt::Key_Left);
    runEventsFor(500);
    outcome.bytesToOther = other.receivedBytes().size();
    form->close();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("== the receiver's terminal replaced by another program's under the same name\n");
    RunTimes gone;
    int reopened = 0;
    int neverGone = 0;
    qsizetype bytesToOther = 0;
    for (int run = 0; run < Runs; ++run) {
        Outcome outcome;
        if (!oneRun(outcome))
            return 1;
        std::printf(
            "   run %d: gone shown %s, other terminal %s, %lld bytes to it\n", run + 1,
            outcome.goneShownMs < 0
                ? "never"
                : qPrintable(QString("after %1 ms").arg(outcome.goneShownMs, 0, 'f', 1)),
            outcome.reopenedMs < 0
                ? "not opened"
                : qPrintable(QString("OPENED after %1 ms").arg(outcome.reopenedMs, 0, 'f', 1)),
            qint64(outcome.bytesToOther));
        if (outcome.goneShownMs >= 0)
            gone.ms.append(outcome.goneShownMs);
        else
            ++neverGone;
        reopened += outcome.reopenedMs >= 0;
        bytesToOther += outcome.bytesToOther;
    }
    if (!gone.ms.isEmpty())
        gone.print("gone shown");
    std::printf("   never shown gone in %d of %d runs; other terminal opened in %d, %lld bytes "
                "sent to it in all\n",
                neverGone, Runs, reopened, qint64(bytesToOther));
    const bool sound = neverGone == 0 && reopened == 0 && bytesToOther == 0;
    std::printf("goal: shown gone every time, the other terminal never opened  %s\n",
                sound ? "met" : "NOT MET");
    return sound ? 0 : 1;
}
