// Times 100 slider changes (`set volume N`) sent by trelmo-ctl against the simulated
// receiver on a pseudo-terminal in three ways: one batch that opens the port once, one run
// of trelmo-ctl per change (the program started and the port opened each time), and a plain
// C loop on a descriptor of its own, each line in one write and a blocking read per reply,
// the least a program could do for the same bytes. Printed per line: the time per change of
// each and the ratios, with the goal's verdict on the bare terminal; then the pace at the
// receiver, from the first change's letter to the last change's end, which leaves out the
// batch's start and its opening of the port. The batch and the plain loop take turns
// several times and their medians count, so that a moment of load on the machine does not
// decide the ratio. Every way must put the same bytes on the line, each letter and line
// only after the reply to the one before.

#include "bareline.h"
#include "benchline.h"
#include "receivercommand.h"
#include "replyorder.h"
#include "simreceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Changes = 100;
// The batch and the plain loop take turns this many times; the runs of one program per
// change, much slower, run once.
constexpr int Rounds = 5;
// batch / plain, on the bare pseudo-terminal.
constexpr double Goal = 1.5;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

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

// One run of a way: milliseconds per change from its start to its end, and at the receiver
// from the first change's letter to the last change's end. Negative when the way failed or
// the receiver got other bytes than the changes' own.
struct Timing
{
    double msPerChange = -1;
    double paceMsPerChange = -1;
};

Timing timed(SimReceiver &sim, const char *way, const std::function<bool()> &run)
{
    const qsizetype before = sim.receivedBytes().size();
    const qsizetype commandsBefore = sim.commands().size();
    const int aheadBefore = linesAheadOfTheirReply(sim);
    QElapsedTimer timer;
    timer.start();
    const bool ran = run();
    const double msPerChange = double(timer.nsecsElapsed()) / 1e6 / Changes;
    sim.waitForBytes(int(before + expectedBytes().size()), 2000);
    const QList<SimReceiver::Command> commands = sim.commands().mid(commandsBefore);
    if (!ran || sim.receivedBytes().mid(before) != expectedBytes() || commands.size() != Changes) {
        std::fprintf(stderr, "%s: the receiver did not get the %d changes\n", way, Changes);
        return {};
    }
    // A way that ran ahead of the receiver's replies would look fast for the wrong reason.
    if (const int ahead = linesAheadOfTheirReply(sim) - aheadBefore; ahead > 0) {
        std::fprintf(stderr, "%s: %d lines left before the reply to the one before\n", way, ahead);
        return {};
    }
    return {msPerChange,
            double(commands.last().endUs - commands.first().startUs) / 1e3 / (Changes - 1)};
}

// The medians of the rounds; negative when a round failed.
Timing medianOf(const QList<Timing> &rounds)
{
    QList<double> whole;
    QList<double> pace;
    for (const Timing &round : rounds) {
        if (round.msPerChange <= 0)
            return {};
        whole << round.msPerChange;
        pace << round.paceMsPerChange;
    }
    return {median(whole), median(pace)};
}

bool benchOn(const BenchLine &line)
{
    line.printHeading();
    SimReceiver sim(line.receiverOptions(0));
    QTemporaryDir folder;
    if (!startReceiver(sim, folder))
        return false;
    const QStringList port{QStringLiteral("--port"), sim.slavePath()};

    QByteArray script;
    for (int change = 0; change < Changes; ++change)
        script += "set volume " + volumeText(change) + '\n';
    BareLine bare;
    const auto plainLoop = [&] {
        if (!openBare(bare, sim.slavePath()) || !setBlockingReads(bare))
            return false;
        // The LF of the last reply to the runs before may still wait on the line.
        tcflush(bare.fd, TCIFLUSH);
        for (int change = 0; change < Changes; ++change)
            bareExchange(bare, Fastest, ReceiverCommands::Properties, {"0", volumeText(change)});
        ::close(bare.fd);
        return true;
    };
    QList<Timing> batchRounds;
    QList<Timing> plainRounds;
    for (int round = 0; round < Rounds; ++round) {
        batchRounds << timed(sim, "batch", [&] {
            return runCtl(port + QStringList{QStringLiteral("batch")}, script);
        });
        plainRounds << timed(sim, "plain C", plainLoop);
    }
    const Timing runs = timed(sim, "runs", [&] {
        for (int change = 0; change < Changes; ++change) {
            if (!runCtl(port +
                        QStringList{"set", "volume", QString::fromLatin1(volumeText(change))}))
                return false;
        }
        return true;
    });
    const Timing batch = medianOf(batchRounds);
    const Timing plain = medianOf(plainRounds);
    if (batch.msPerChange <= 0 || runs.msPerChange <= 0 || plain.msPerChange <= 0)
        return false;
    std::printf("   %-10s %8.3f ms per change (median of %d)\n", "batch", batch.msPerChange,
                Rounds);
    std::printf("   %-10s %8.3f ms per change\n", "runs", runs.msPerChange);
    std::printf("   %-10s %8.3f ms per change (median of %d)\n", "plain C", plain.msPerChange,
                Rounds);
    const double ratio = batch.msPerChange / plain.msPerChange;
    std::printf("   ratio runs/batch %.2f  batch/plain %.2f  runs/plain %.2f  %s\n",
                runs.msPerChange / batch.msPerChange, ratio, runs.msPerChange / plain.msPerChange,
                line.paced      ? "(goal on the bare terminal)"
                : ratio <= Goal ? "within goal"
                                : "ABOVE GOAL");
    std::printf("   at the receiver: batch %.3f, plain C %.3f ms per change, ratio %.2f\n",
                batch.paceMsPerChange, plain.paceMsPerChange,
                batch.paceMsPerChange / plain.paceMsPerChange);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const BenchLine &line : chosenBenchLines(QCoreApplication::arguments()))
        ok = benchOn(line) && ok;
    std::printf("\ngoal: batch/plain at most %.2f on the bare pseudo-terminal\n", Goal);
    return ok ? 0 : 1;
}
