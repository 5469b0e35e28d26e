// Times a twenty-slot memory programming run of each band through the real window, on the
// serial library, against the simulated receiver that answers every letter and line after a
// fixed delay. The least time a run can take is fixed by the protocol: its pauses plus the
// receiver's reply delays for the replies the run waits for. Printed: run time, that floor
// and their ratio, and how long the paced characters really took apart at the receiver.

#include "form1.h"
#include "receiverprotocol.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "slotgrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int ReplyDelayMs = 5;
// The pauses of a memory command as the receiver's description gives them, written out here
// so that a wrong constant in the protocol shows as a run below its floor.
constexpr double StartPauseMs = 10;
constexpr double CharacterPauseMs = 20;
constexpr double EndPauseMs = 200;
constexpr int RepliesAwaitedPerSlot = 3;
constexpr double Goal = 1.02;

struct BandRun
{
    const char *name;
    BandLayout::Band band;
    QString frequency;
    QString stationName;
    bool nameSent; // only AM memories receive the name
    char letter;
};

const BandRun Runs[] = {
    {"FM", BandLayout::Band::FM, "98500", "Radio", false, 'n'},
    {"AM", BandLayout::Band::AM, "1000", "Radio", true, 'm'},
};

int charactersSent(const BandRun &run)
{
    return int(run.frequency.size() + (run.nameSent ? run.stationName.size() : 0));
}

double pausesPerSlotMs(const BandRun &run)
{
    return StartPauseMs + CharacterPauseMs * charactersSent(run) + EndPauseMs;
}

// An AM slot leaves the reply to its name line unread. The next slot's first read takes that
// one, and from then on every read finds an earlier reply already in: only the first slot
// really waits for its receiver.
int repliesWaitedFor(const BandRun &run)
{
    return run.nameSent ? RepliesAwaitedPerSlot : RepliesAwaitedPerSlot * BandLayout::SlotCount;
}

void fillBand(Form1 &form, const BandRun &run)
{
    SlotGrid &grid = form.slotGrid(run.band);
    for (int index = 0; index < BandLayout::SlotCount; ++index) {
        grid.frequencyBox(index)->setText(run.frequency);
        grid.nameBox(index)->setText(run.stationName);
    }
}

// What the receiver saw of a run: how far apart the paced characters came (the 20 ms pause
// plus what sending one byte costs), and how long after a letter or line its reply left.
struct ReceiverView
{
    double characterGapMs = 0;
    double replyAfterMs = 0;
};

ReceiverView receiverView(const SimReceiver &sim, qsizetype fromCommand)
{
    const QList<SimReceiver::Command> commands = sim.commands();
    const QList<SimReceiver::ReceivedByte> bytes = sim.receivedRecords();
    const QList<qint64> replies = sim.replyTimesUs();
    qint64 gapTotal = 0, replyTotal = 0;
    int gaps = 0, replyCount = 0;
    qsizetype at = 0; // the command's letter among the received bytes
    int unit = 0;     // letters and lines so far; the receiver answers each in turn
    for (qsizetype c = 0; c < commands.size(); ++c, ++at) {
        const SimReceiver::Command &command = commands.at(c);
        const bool counted = c >= fromCommand;
        while (at < bytes.size() && bytes.at(at).atUs < command.startUs)
            ++at;
        QList<qsizetype> unitEnds{at};
        for (int line = 0; line < command.lines.size(); ++line) {
            const qsizetype first = unitEnds.last() + 1;
            const qsizetype length = command.lines.at(line).size();
            // The slot number goes out unpaced; every later line is paced, its 13 included.
            for (qsizetype k = first + 1; counted && line > 0 && k <= first + length; ++k, ++gaps)
                gapTotal += bytes.at(k).atUs - bytes.at(k - 1).atUs;
            unitEnds << first + length;
        }
        at = unitEnds.last();
        for (const qsizetype end : unitEnds) {
            if (counted && unit < replies.size()) {
                replyTotal += replies.at(unit) - bytes.at(end).atUs;
                ++replyCount;
            }
            ++unit;
        }
    }
    return {gaps ? gapTotal / 1000.0 / gaps : 0, replyCount ? replyTotal / 1000.0 / replyCount : 0};
}

bool commandsAsExpected(const SimReceiver &sim, qsizetype from, const BandRun &run)
{
    const QList<SimReceiver::Command> commands = sim.commands();
    if (commands.size() - from != BandLayout::SlotCount)
        return false;
    for (int slot = 0; slot < BandLayout::SlotCount; ++slot) {
        const SimReceiver::Command &command = commands.at(from + slot);
        QList<QByteArray> lines{QByteArray::number(slot + 1), run.frequency.toLatin1()};
        if (run.nameSent)
            lines << run.stationName.toLatin1();
        if (command.letter != run.letter || command.lines != lines)
            return false;
    }
    return true;
}

bool timeRun(Form1 &form, const SimReceiver &sim, const BandRun &run)
{
    fillBand(form, run);
    const qsizetype before = sim.commands().size();
    QPushButton *memory = form.memoryButton(run.band);
    QElapsedTimer timer;
    timer.start();
    memory->click();
    const double runMs = timer.nsecsElapsed() / 1e6;
    sim.waitForCommands(int(before) + BandLayout::SlotCount, 2000);
    const bool sound = commandsAsExpected(sim, before, run) && memory->isEnabled();

    const double pauses = BandLayout::SlotCount * pausesPerSlotMs(run);
    const double floor = pauses + BandLayout::SlotCount * RepliesAwaitedPerSlot * ReplyDelayMs;
    std::printf("%s  run %8.1f ms  floor %8.1f ms  ratio %.4f  %s\n", run.name, runMs, floor,
                runMs / floor, runMs / floor <= Goal ? "within goal" : "ABOVE GOAL");
    if (run.nameSent) {
        const double waited = pauses + repliesWaitedFor(run) * ReplyDelayMs;
        std::printf("    replies really waited for: %d, not %d; floor with those %8.1f ms, "
                    "ratio %.4f\n",
                    repliesWaitedFor(run), BandLayout::SlotCount * RepliesAwaitedPerSlot, waited,
                    runMs / waited);
    }
    const ReceiverView seen = receiverView(sim, before);
    std::printf("    at the receiver: paced characters %.3f ms apart (pause %.0f ms), replies "
                "%.3f ms after the line (delay %d ms); commands %s\n",
                seen.characterGapMs, CharacterPauseMs, seen.replyAfterMs, ReplyDelayMs,
                sound ? "as expected" : "NOT AS EXPECTED");
    return sound;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SimReceiver::Options options;
    options.replyDelayMs = ReplyDelayMs;
    SimReceiver sim(options);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return 1;
    }
    // The window reads its port from COM.ini and keeps its station lists in the working
    // folder, so it gets a folder of its own.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile portFile("COM.ini");
    if (!portFile.open(QIODevice::WriteOnly) ||
        portFile.write(sim.slavePath().toLocal8Bit() + "\r\n") < 0) {
        std::fprintf(stderr, "cannot write COM.ini in %s\n", qPrintable(dir.path()));
        return 1;
    }
    portFile.close();

    SerialPortLibrary serial;
    Form1 form(serial);
    form.showMessage = [](const QString &text) {
        std::fprintf(stderr, "window: %s\n", qPrintable(text));
    };
    form.startUp();
    if (!serial.isOpen())
        return 1;
    form.show();
    QApplication::processEvents();

    std::printf("twenty slots per band; receiver replies after %d ms\n", ReplyDelayMs);
    bool sound = true;
    for (const BandRun &run : Runs)
        sound = timeRun(form, sim, run) && sound;
    std::printf("goal: ratio at most %.2f\n", Goal);
    form.close();
    return sound ? 0 : 1;
}
