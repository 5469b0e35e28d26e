// Times 100 slider changes (`set volume N`) sent by trelmo-ctl against the simulated
// receiver on a pseudo-terminal in three ways: one batch that opens the port once, one run
// of trelmo-ctl per change (the program started and the port opened each time), and a plain
// C loop on a descriptor of its own, each line in one write and a blocking read per reply,
// the least a program could do for the same bytes. Printed per line: the time per change of
// each and the ratios. Every way must put the same bytes on the line, each letter and line
// only after the reply to the one before.

#include "bareline.h"
#include "benchline.h"
#include "receivercommand.h"
#include "replyorder.h"
#include "serialportlibrary.h"
#include "simreceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Changes = 100;

// Change i sets the volume to i % 64, written as the receiver takes the number.
QByteArray volumeText(int change)
{
    return QByteArray::number(change % 64);
}

QByteArray expectedBytes()
{
    QByteArray bytes;
    for (int change = 0; change < Changes; ++change)
        bytes += "p0\r" + volumeText(change) + '\r';
    return bytes;
}

bool runCtl(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ctl.setStandardOutputFile(QProcess::nullDevice());
    ctl.start(QStringLiteral(TRELMO_CTL_PATH), arguments);
    if (!ctl.waitForStarted(10000))
        return false;
    ctl.write(input);
    ctl.closeWriteChannel();
    return ctl.waitForFinished(120000) && ctl.exitStatus() == QProcess::NormalExit &&
           ctl.exitCode() == 0;
}

// Milliseconds per change, or a negative number when the way failed or the receiver got
// other bytes than the changes' own.
double timed(SimReceiver &sim, const char *way, const std::function<bool()> &run)
{
    const qsizetype before = sim.receivedBytes().size();
    const int aheadBefore = linesAheadOfTheirReply(sim);
    QElapsedTimer timer;
    timer.start();
    const bool ran = run();
    const double msPerChange = double(timer.nsecsElapsed()) / 1e6 / Changes;
    sim.waitForBytes(int(before + expectedBytes().size()), 2000);
    if (!ran || sim.receivedBytes().mid(before) != expectedBytes()) {
        std::fprintf(stderr, "%s: the receiver did not get the %d changes\n", way, Changes);
        return -1;
    }
    // A way that ran ahead of the receiver's replies would look fast for the wrong reason.
    if (const int ahead = linesAheadOfTheirReply(sim) - aheadBefore; ahead > 0) {
        std::fprintf(stderr, "%s: %d lines left before the reply to the one before\n", way, ahead);
        return -1;
    }
    std::printf("   %-10s %8.3f ms per change\n", way, msPerChange);
    return msPerChange;
}

bool benchOn(const BenchLine &line)
{
    line.printHeading();
    SimReceiver sim(line.receiverOptions(0));
    SerialPortLibrary probe;
    QTemporaryDir folder;
    if (!folder.isValid() || !startReceiver(sim, probe, folder.path()))
        return false;
    const QStringList port{QStringLiteral("--port"), sim.slavePath()};

    QByteArray script;
    for (int change = 0; change < Changes; ++change)
        script += "set volume " + volumeText(change) + '\n';
    const double batch = timed(
        sim, "batch", [&] { return runCtl(port + QStringList{QStringLiteral("batch")}, script); });
    const double runs = timed(sim, "runs", [&] {
        for (int change = 0; change < Changes; ++change) {
            if (!runCtl(port +
                        QStringList{"set", "volume", QString::fromLatin1(volumeText(change))}))
                return false;
        }
        return true;
    });
    BareLine bare;
    const double plain = timed(sim, "plain C", [&] {
        if (!openBare(bare, sim.slavePath()) || !setBlockingReads(bare))
            return false;
        // The LF of the last reply to the runs before may still wait on the line.
        tcflush(bare.fd, TCIFLUSH);
        for (int change = 0; change < Changes; ++change)
            bareExchange(bare, Fastest, ReceiverCommands::Properties, {"0", volumeText(change)});
        ::close(bare.fd);
        return true;
    });
    if (batch <= 0 || runs <= 0 || plain <= 0)
        return false;
    std::printf("   ratio runs/batch %.2f  batch/plain %.2f  runs/plain %.2f\n", runs / batch,
                batch / plain, runs / plain);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const BenchLine &line : chosenBenchLines(QCoreApplication::arguments()))
        ok = benchOn(line) && ok;
    return ok ? 0 : 1;
}
