// Times the receiver's two short exchanges, Properties and sendTune, through the serial
// library and the command protocol against the simulated receiver, and the same exchanges
// made by bare POSIX loops on the same pseudo-terminal in the same run: one write per byte
// with a poll and a read per reply, the same with a drain after every byte, and the fastest a
// program could be (each line in one write, a blocking read per reply). The receiver replies
// at once, so each exchange costs only what the two ends and the line spend. Printed per
// line: the time per exchange of each, the ratios, the wire floor of a paced line, and the
// system calls per exchange against the least possible.

#include "bareline.h"
#include "benchline.h"
#include "receivercommand.h"
#include "receiverprotocol.h"
#include "replyorder.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "syscallcount.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WarmUps = 5;
constexpr int ReadTimeoutMs = SerialLibrary::ReadTimeoutMs;
constexpr double Goal = 1.5;
// The window's pass inside a wait, as the panel sets it.
constexpr int WindowPassIntervalMs = 15;
constexpr int PassedExchanges = 50;
// A user's steps come further apart than a pass interval.
constexpr int BetweenStepsMs = 20;
// The receiver's reply: "OK" CR.
constexpr int ReplyBytesToLineEnd = 3;
// The volume at 62.
constexpr int16_t PropertyNumber = 0;
constexpr int16_t PropertyValue = 62;
const QByteArray TuneText = "98500";

int exchangesOn(const BenchLine &line)
{
    if (line.latencyMs > 0)
        return 40;
    return line.paced ? 100 : 200;
}

double mean(const std::vector<double> &samples)
{
    return std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

enum Side { Library, Bare, BareDrained, BareFastest, SideCount };
const char *const SideNames[SideCount] = {"library", "bare", "bare+drain", "fastest"};

// One kind of exchange: the command's shape and lines, and how each side makes it.
struct Exchange
{
    const char *name;
    const ReceiverCommand &command;
    QList<QByteArray> lines;
    std::array<std::function<void()>, SideCount> sides;

    int bytes() const
    {
        int count = 1;
        for (const QByteArray &l : lines)
            count += int(l.size()) + 1;
        return count;
    }
    // On a paced line: every byte of every step crosses, then the reply to it up to its
    // line end, held by the adapter for its latency.
    double wireFloorUs(const BenchLine &line) const
    {
        if (!line.paced)
            return 0;
        const int steps = 1 + int(lines.size());
        return double(bytes() + steps * ReplyBytesToLineEnd) * SimReceiver::WireByteUs +
               steps * line.latencyMs * 1000.0;
    }
};

struct Samples
{
    std::array<std::vector<double>, SideCount> us;
    std::array<SyscallCount, SideCount> calls;
};

void measure(const Exchange &exchange, int first, Samples &samples)
{
    for (int k = 0; k < SideCount; ++k) {
        const int side = (first + k) % SideCount;
        SyscallCounter::startCounting();
        QElapsedTimer timer;
        timer.start();
        exchange.sides[side]();
        const double us = timer.nsecsElapsed() / 1000.0;
        samples.calls[side] += SyscallCounter::stopCounting();
        samples.us[side].push_back(us);
    }
}

void printTimes(const Exchange &exchange, const Samples &s, const BenchLine &line)
{
    const double library = mean(s.us[Library]);
    std::printf("%-11s mean  ", exchange.name);
    for (int side = 0; side < SideCount; ++side)
        std::printf(" %10.1f", mean(s.us[side]));
    std::printf("   ratio lib/bare %.2f  lib/bare+drain %.2f  lib/fastest %.2f  %s\n",
                library / mean(s.us[Bare]), library / mean(s.us[BareDrained]),
                library / mean(s.us[BareFastest]),
                library / mean(s.us[Bare]) <= Goal ? "within goal" : "ABOVE GOAL");
    std::printf("%-11s median", "");
    for (int side = 0; side < SideCount; ++side)
        std::printf(" %10.1f", median(s.us[side]));
    std::printf("   ratio lib/bare %.2f\n", median(s.us[Library]) / median(s.us[Bare]));
    if (line.paced) {
        const double floor = exchange.wireFloorUs(line);
        std::printf("%-11s wire floor %.1f us: library %.3f, fastest %.3f of it\n", "", floor,
                    library / floor, mean(s.us[BareFastest]) / floor);
    }
}

void printCalls(const char *who, const SyscallCount &c, double per)
{
    std::printf("    %-22s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n", who, c.writes / per,
                c.drains / per, c.polls / per, c.reads / per,
                (c.ioctls + c.sleeps + c.others) / per, c.total() / per);
}

// The least any program needs: one write per letter and per line, one read per awaited reply;
// with the bytes handed over one at a time, as the protocol hands them, one write per byte.
void printSyscalls(const Exchange &exchange, const Samples &s, int exchanges)
{
    std::printf("  %s, system calls per exchange:\n", exchange.name);
    std::printf("    %-22s %7s %7s %7s %7s %7s %7s\n", "", "writes", "drains", "polls", "reads",
                "other", "total");
    for (int side = 0; side < SideCount; ++side)
        printCalls(SideNames[side], s.calls[side], exchanges);
    const int steps = 1 + int(exchange.lines.size());
    const int replies = exchange.command.repliesAwaited;
    SyscallCount least{.writes = steps, .reads = replies};
    printCalls("least possible", least, 1);
    least.writes = exchange.bytes();
    printCalls("least, byte by byte", least, 1);
}

// What the window's wait pass costs a slider change: the panel runs an event pass at least
// every 15 ms of a wait, and a command that begins from the event loop marks the window as
// just served. Without the mark (as the library did before it had one) the first wait after
// the letter runs a pass, though nothing can wait yet. Printed: passes per exchange and the
// mean time, each way. Goal: no pass in an exchange whose replies come within the interval.
void measureWindowPasses(SerialPortLibrary &serial, ReceiverProtocol &protocol,
                         const BenchLine &line)
{
    int passes = 0;
    serial.setWaitPass(
        [&] {
            ++passes;
            QCoreApplication::processEvents();
        },
        WindowPassIntervalMs);
    std::printf("  Properties with the window's pass, %d exchanges %d ms apart:\n", PassedExchanges,
                BetweenStepsMs);
    for (const bool marked : {false, true}) {
        passes = 0;
        std::vector<double> us;
        for (int i = 0; i < PassedExchanges; ++i) {
            usleep(BetweenStepsMs * 1000);
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            if (marked)
                serial.windowServed();
            protocol.sendProperty(PropertyNumber, PropertyValue);
            us.push_back(timer.nsecsElapsed() / 1000.0);
        }
        const double perExchange = double(passes) / PassedExchanges;
        // On a line with a latency timer the replies take longer than the interval.
        const bool due = line.latencyMs == 0;
        std::printf(
            "    %-26s passes per exchange %.2f, mean %8.1f us%s\n",
            marked ? "begun from the event loop" : "without the mark", perExchange, mean(us),
            marked && due ? (perExchange == 0 ? "  goal 0: within goal" : "  goal 0: ABOVE GOAL")
                          : "");
    }
    serial.setWaitPass({}, 0);
}

bool runLine(const BenchLine &line)
{
    line.printHeading();
    // Replies end in a CR alone: on a paced line the LF of a CR LF comes a byte's time after
    // the CR, and the side that runs next would find it.
    SimReceiver::Options options = line.receiverOptions(0);
    options.ending = SimReceiver::Ending::Cr;
    SimReceiver sim(options);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return false;
    }
    // The bare descriptor first: once QSerialPort has the device, it takes it exclusively.
    BareLine bare;
    if (!openBare(bare, sim.slavePath())) {
        std::fprintf(stderr, "bare open of %s failed\n", qPrintable(sim.slavePath()));
        return false;
    }
    SerialPortLibrary serial;
    if (serial.OPENCOM(SerialLibrary::connectString(sim.slavePath()).toLocal8Bit()) == 0) {
        std::fprintf(stderr, "OPENCOM %s failed\n", qPrintable(sim.slavePath()));
        return false;
    }
    serial.TIMEINIT();
    serial.TIMEOUTS(ReadTimeoutMs);
    if (!setBlockingReads(bare)) {
        std::fprintf(stderr, "cannot set up %s for blocking reads\n", qPrintable(sim.slavePath()));
        return false;
    }
    ReceiverProtocol protocol(serial);

    const QList<QByteArray> propertyLines{QByteArray::number(PropertyNumber),
                                          QByteArray::number(PropertyValue)};
    const auto bareSides = [&](const ReceiverCommand &command, const QList<QByteArray> &lines) {
        return std::array<std::function<void()>, 3>{
            [&bare, &command, lines] { bareExchange(bare, ByteByByte, command, lines); },
            [&bare, &command, lines] { bareExchange(bare, DrainEachByte, command, lines); },
            [&bare, &command, lines] { bareExchange(bare, Fastest, command, lines); }};
    };
    const auto properties = bareSides(ReceiverCommands::Properties, propertyLines);
    const auto tune = bareSides(ReceiverCommands::Tune, {TuneText});
    const Exchange exchanges[] = {
        {"Properties",
         ReceiverCommands::Properties,
         propertyLines,
         {[&] { protocol.sendProperty(PropertyNumber, PropertyValue); }, properties[0],
          properties[1], properties[2]}},
        {"sendTune",
         ReceiverCommands::Tune,
         {TuneText},
         {[&] { protocol.sendTune(QString::fromLatin1(TuneText)); }, tune[0], tune[1], tune[2]}},
    };

    const int count = exchangesOn(line);
    Samples samples[2];
    Samples discarded;
    for (int i = -WarmUps; i < count; ++i) {
        // Turn about, so that no side always runs on the heels of the same other.
        const int first = (i + WarmUps) % SideCount;
        for (int e = 0; e < 2; ++e)
            measure(exchanges[e], first, i < 0 ? discarded : samples[e]);
    }
    measureWindowPasses(serial, protocol, line);
    serial.CLOSECOM();
    ::close(bare.fd);

    const int expected = 2 * SideCount * (WarmUps + count) + 2 * PassedExchanges;
    sim.waitForCommands(expected, 2000);
    std::printf("%d exchanges of each kind per side after %d warm-ups; receiver replies at once; "
                "times in microseconds\n",
                count, WarmUps);
    std::printf("%-17s %10s %10s %10s %10s\n", "exchange", SideNames[0], SideNames[1], SideNames[2],
                SideNames[3]);
    for (int e = 0; e < 2; ++e)
        printTimes(exchanges[e], samples[e], line);
    for (int e = 0; e < 2; ++e)
        printSyscalls(exchanges[e], samples[e], count);

    const int seen = int(sim.commands().size());
    const int ahead = linesAheadOfTheirReply(sim);
    int slow = 0;
    for (const Samples &s : samples) {
        for (const std::vector<double> &side : s.us)
            slow += int(std::count_if(side.begin(), side.end(),
                                      [](double us) { return us > ReadTimeoutMs * 1000.0 / 2; }));
    }
    std::printf("commands seen by the receiver: %d of %d; lines sent ahead of their reply: %d; "
                "exchanges that waited out half a time-out: %d\n",
                seen, expected, ahead, slow);
    return seen == expected && ahead == 0 && slow == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool sound = true;
    for (const BenchLine &line : chosenBenchLines(QCoreApplication::arguments()))
        sound = runLine(line) && sound;
    std::printf("\ngoal: library / bare, ratio of the means at most %.2f; with the window's pass, "
                "none in an exchange begun from the event loop whose replies come within %d ms\n",
                Goal, WindowPassIntervalMs);
    return sound ? 0 : 1;
}
