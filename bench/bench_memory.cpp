// Times a twenty-slot memory programming run of each band through the real window, on the
// serial library, against the simulated receiver that answers every letter and line after a
// fixed delay, on a bare pseudo-terminal and on a line paced like 38400 8N1 with and without
// a USB adapter's latency. The floor is the least time a run can take there: found by stepping
// through the memory command with the pauses the receiver needs written out here, and the
// receiver's replies and the wire as the simulated receiver makes them. Printed:
// run time, floor and ratio; every pause as the receiver saw it, one by one; and the system
// calls per slot.

#include "benchline.h"
#include "panelwindow.h"
#include "receivercommand.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "slotgrid.h"
#include "syscallcount.h"
#include "windowbench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

namespace {

constexpr int ReplyDelayMs = 5;
// The pauses a memory command leaves the receiver, written out here rather than taken from
// the protocol, so that a wrong constant there shows as a run below its floor.
constexpr double StartPauseMs = 10;
constexpr double CharacterPauseMs = 20;
constexpr double EndPauseMs = 200;
// What the receiver sends for every letter and line: "OK" CR LF; a read ends at the CR.
constexpr int ReplyBytes = 4;
constexpr int ReplyBytesToLineEnd = 3;
constexpr double Goal = 1.02;

// The serial library, with the moment each byte was handed over: a pause begins after that.
class TimedSerial : public SerialLibrary
{
public:
    explicit TimedSerial(SerialPortLibrary &serial) : m_serial(serial) {}

    int16_t OPENCOM(const QByteArray &connectString) override
    {
        return m_serial.OPENCOM(connectString);
    }
    void CLOSECOM() override { m_serial.CLOSECOM(); }
    void TIMEINIT() override { m_serial.TIMEINIT(); }
    void TIMEOUTS(int16_t milliseconds) override { m_serial.TIMEOUTS(milliseconds); }
    void SENDBYTE(int16_t value) override
    {
        m_serial.SENDBYTE(value);
        sentUs.append(SimReceiver::nowUs());
    }
    QByteArray READSTRING() override { return m_serial.READSTRING(); }
    int16_t INBUFFER() override { return m_serial.INBUFFER(); }
    int16_t READBYTE() override { return m_serial.READBYTE(); }
    void DELAY(double milliseconds) override { m_serial.DELAY(milliseconds); }
    void setWaitPass(std::function<void()> pass, int intervalMs) override
    {
        m_serial.setWaitPass(std::move(pass), intervalMs);
    }
    ReplyCounts replyCounts() const override { return m_serial.replyCounts(); }
    quint64 bytesNotSent() const override { return m_serial.bytesNotSent(); }
    bool isOpen() const override { return m_serial.isOpen(); }
    std::optional<OpenFailure> lastOpenFailure() const override
    {
        return m_serial.lastOpenFailure();
    }

    QList<qint64> sentUs;

private:
    SerialPortLibrary &m_serial;
};

struct BandRun
{
    Band band;
    const ReceiverCommand &command;
    QString frequency;
    QString stationName;
    bool nameSent; // only AM memories receive the name
};

const BandRun Runs[] = {
    {Band::FM, ReceiverCommands::FmSlot, "98500", "Radio", false},
    {Band::AM, ReceiverCommands::AmSlot, "1000", "Radio", true},
};

// The lines of one slot's command, as the receiver gets them.
QList<QByteArray> slotLines(const BandRun &run, int slotNumber)
{
    QList<QByteArray> lines{QByteArray::number(slotNumber), run.frequency.toLatin1()};
    if (run.nameSent)
        lines << run.stationName.toLatin1();
    return lines;
}

// The line as the simulated receiver makes it, in microseconds from the start of the run: a
// byte sent crosses in a byte's time when the line is paced, one after the other; every
// letter and line is answered after the reply delay and the adapter's latency; the reply
// crosses back the same way; a read of a reply ends at its line end, and takes the oldest
// reply not yet read; before each slot's letter the replies already in are dropped.
class LineModel
{
public:
    explicit LineModel(const BenchLine &line) : m_line(line) {}

    double now = 0;

    void send(int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            if (m_line.paced)
                m_inFree = std::max(m_inFree, now) + SimReceiver::WireByteUs;
            m_lastArrival = m_line.paced ? m_inFree : now;
        }
    }
    void answered()
    {
        const double due = m_lastArrival + (ReplyDelayMs + m_line.latencyMs) * 1000.0;
        if (!m_line.paced) {
            m_replies.push_back(due);
            return;
        }
        const double first = std::max(due, m_outFree) + SimReceiver::WireByteUs;
        m_replies.push_back(first + (ReplyBytesToLineEnd - 1) * SimReceiver::WireByteUs);
        m_outFree = first + (ReplyBytes - 1) * SimReceiver::WireByteUs;
    }
    void awaitReply()
    {
        now = std::max(now, m_replies.front());
        m_replies.pop_front();
    }
    void pause(double ms) { now += ms * 1000; }
    void dropArrived()
    {
        while (!m_replies.empty() && m_replies.front() <= now)
            m_replies.pop_front();
    }

private:
    BenchLine m_line;
    double m_inFree = 0;
    double m_outFree = 0;
    double m_lastArrival = 0;
    std::deque<double> m_replies;
};

// One slot's command step by step: the letter, the slot number, the frequency and for AM the
// name, with the receiver's pauses; which replies are awaited is the command's shape.
void stepSlot(LineModel &model, const BandRun &run, int slotNumber)
{
    const ReceiverCommand &command = run.command;
    const QList<QByteArray> lines = slotLines(run, slotNumber);
    model.dropArrived();
    model.send(1);
    model.answered();
    if (command.awaitsReplyAfter(0))
        model.awaitReply();
    model.pause(StartPauseMs);
    for (int step = 1; step <= int(lines.size()); ++step) {
        const bool text = step > 1;
        for (qsizetype c = 0; c < lines.at(step - 1).size(); ++c) {
            model.send(1);
            if (text)
                model.pause(CharacterPauseMs);
        }
        model.send(1); // the line end
        model.answered();
        if (command.awaitsReplyAfter(step))
            model.awaitReply();
    }
    model.pause(EndPauseMs);
}

double floorMs(const BenchLine &line, const BandRun &run)
{
    LineModel model(line);
    for (int slot = 1; slot <= BandLayout::SlotCount; ++slot)
        stepSlot(model, run, slot);
    return model.now / 1000;
}

double pausesMs(const BandRun &run)
{
    const int characters = int(run.frequency.size() + (run.nameSent ? run.stationName.size() : 0));
    return BandLayout::SlotCount * (StartPauseMs + CharacterPauseMs * characters + EndPauseMs);
}

// Each pause as the receiver saw it. The byte after a pause must arrive at least the pause
// after the byte before it was handed over and had crossed the line; that check cannot be
// fooled by the receiver noting a byte a moment late. The gap between the two arrivals is
// shown besides: it also holds how late the receiver's thread got to each byte.
struct PauseKind
{
    const char *name;
    double ms;
    int seen = 0;
    int early = 0;
    double smallestMarginMs = 1e9;
    double smallestGapMs = 1e9;

    void check(qint64 sentBeforeUs, qint64 arrivedBeforeUs, qint64 arrivedAfterUs, qint64 wireUs)
    {
        ++seen;
        const double margin = (arrivedAfterUs - sentBeforeUs - wireUs) / 1000.0 - ms;
        smallestMarginMs = std::min(smallestMarginMs, margin);
        smallestGapMs = std::min(smallestGapMs, (arrivedAfterUs - arrivedBeforeUs) / 1000.0);
        if (margin < 0)
            ++early;
    }
};

// Walks the received bytes slot by slot, each beside the moment it was sent; gives false
// when they are not the run's commands.
bool checkPauses(const QList<SimReceiver::ReceivedByte> &bytes, const QList<qint64> &sentUs,
                 const BenchLine &line, const BandRun &run, QList<PauseKind> &kinds)
{
    if (bytes.size() != sentUs.size())
        return false;
    const qint64 wireUs = line.paced ? SimReceiver::WireByteUs : 0;
    const auto check = [&](PauseKind &kind, qsizetype before) {
        kind.check(sentUs.at(before), bytes.at(before).atUs, bytes.at(before + 1).atUs, wireUs);
    };
    PauseKind &start = kinds[0];
    PauseKind &character = kinds[1];
    PauseKind &end = kinds[2];
    qsizetype at = 0;
    for (int slot = 1; slot <= BandLayout::SlotCount; ++slot) {
        const QList<QByteArray> lines = slotLines(run, slot);
        if (at + 1 >= bytes.size() || bytes.at(at).value != quint8(run.command.letter))
            return false;
        if (slot > 1)
            check(end, at - 1);
        check(start, at);
        ++at;
        for (int step = 1; step <= int(lines.size()); ++step) {
            const QByteArray &text = lines.at(step - 1);
            if (at + text.size() >= bytes.size())
                return false;
            for (qsizetype c = 0; c < text.size(); ++c, ++at) {
                if (bytes.at(at).value != quint8(text.at(c)))
                    return false;
                if (step > 1)
                    check(character, at);
            }
            if (bytes.at(at++).value != quint8(ReceiverCommands::LineEnd))
                return false;
        }
    }
    return at == bytes.size();
}

void fillBand(PanelWindow &form, const BandRun &run)
{
    SlotGrid &grid = form.slotGrid(run.band);
    for (int index = 0; index < BandLayout::SlotCount; ++index) {
        grid.frequencyBox(index)->setText(run.frequency);
        grid.nameBox(index)->setText(run.stationName);
    }
}

bool commandsAsExpected(const SimReceiver &sim, qsizetype from, const BandRun &run)
{
    const QList<SimReceiver::Command> commands = sim.commands();
    if (commands.size() - from != BandLayout::SlotCount)
        return false;
    for (int slot = 0; slot < BandLayout::SlotCount; ++slot) {
        const SimReceiver::Command &command = commands.at(from + slot);
        if (command.letter != run.command.letter || command.lines != slotLines(run, slot + 1))
            return false;
    }
    return true;
}

void printSyscalls(const SyscallCount &c)
{
    const double per = BandLayout::SlotCount;
    std::printf("    system calls per slot: writes %.2f, drains %.2f, polls %.2f, reads %.2f, "
                "sleeps %.2f, other %.2f, total %.2f\n",
                c.writes / per, c.drains / per, c.polls / per, c.reads / per, c.sleeps / per,
                (c.ioctls + c.others) / per, c.total() / per);
}

bool timeRun(PanelWindow &form, TimedSerial &serial, const SimReceiver &sim, const BenchLine &line,
             const BandRun &run)
{
    fillBand(form, run);
    const qsizetype before = sim.commands().size();
    const qsizetype bytesBefore = sim.receivedRecords().size();
    serial.sentUs.clear();
    QPushButton *memory = form.memoryButton(run.band);
    SyscallCounter::startCounting();
    QElapsedTimer timer;
    timer.start();
    memory->click();
    while (!memory->isEnabled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    const double runMs = timer.nsecsElapsed() / 1e6;
    const SyscallCount calls = SyscallCounter::stopCounting();
    sim.waitForCommands(int(before) + BandLayout::SlotCount, 2000);

    QList<PauseKind> kinds{{"after the letter", StartPauseMs},
                           {"after a character", CharacterPauseMs},
                           {"between slots", EndPauseMs}};
    const bool sound =
        commandsAsExpected(sim, before, run) &&
        checkPauses(sim.receivedRecords().mid(bytesBefore), serial.sentUs, line, run, kinds);
    const double floor = floorMs(line, run);
    const bool aboveFloor = runMs >= floor;
    std::printf("%s  run %8.1f ms  floor %8.1f ms  ratio %.4f  %s\n", bandName(run.band), runMs,
                floor, runMs / floor,
                !aboveFloor             ? "BELOW THE FLOOR"
                : runMs / floor <= Goal ? "within goal"
                                        : "ABOVE GOAL");
    std::printf("    floor: pauses %.1f ms, replies and wire %.1f ms\n", pausesMs(run),
                floor - pausesMs(run));
    int early = 0;
    for (const PauseKind &kind : kinds) {
        std::printf("    pauses %-17s (%3.0f ms): %3d checked, %d early; smallest margin "
                    "%.3f ms, smallest gap between arrivals %.3f ms\n",
                    kind.name, kind.ms, kind.seen, kind.early, kind.smallestMarginMs,
                    kind.smallestGapMs);
        early += kind.early;
    }
    printSyscalls(calls);
    std::printf("    commands %s\n", sound ? "as expected" : "NOT AS EXPECTED");
    return sound && aboveFloor && early == 0 && memory->isEnabled();
}

bool runLine(const BenchLine &line, const QString &folder)
{
    line.printHeading();
    SimReceiver sim(line.receiverOptions(ReplyDelayMs));
    SerialPortLibrary library;
    if (!startReceiver(sim, library, folder))
        return false;
    TimedSerial serial(library);
    auto form = std::make_unique<PanelWindow>(serial, folder);
    form->startUp();
    if (!library.isOpen())
        return false;
    form->show();
    QApplication::processEvents();

    std::printf("twenty slots per band; receiver replies after %d ms\n", ReplyDelayMs);
    bool sound = true;
    for (const BandRun &run : Runs)
        sound = timeRun(*form, serial, sim, line, run) && sound;
    form->close();
    return sound;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray goal = "ratio at most " + QByteArray::number(Goal, 'f', 2) +
                            "; no run below its floor, no pause early";
    return runWindowBench(argc, argv, runLine, goal.constData());
}
