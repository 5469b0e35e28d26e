// Times the receiver's two short exchanges, Properties and SendTune, through the serial
// library and the command protocol against the simulated receiver, and the same byte streams
// sent by a bare POSIX loop on the same pseudo-terminal in the same run. The receiver replies
// at once, so each exchange costs only what the two ends spend on the line. Printed: the time
// per exchange of each and the ratio library / bare.

#include "receiverprotocol.h"
#include "serialportlibrary.h"
#include "simreceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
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

constexpr int Exchanges = 200;
constexpr int WarmUps = 20;
constexpr int ReadTimeoutMs = 300;
constexpr double Goal = 1.5;
const PendingProperty Property{0, 62};
const QByteArray TuneText = "98500";

// The far end of the bare loop: a raw descriptor on the slave, and whether the last reply
// ended in a CR, so that a LF right after it is taken as part of that reply.
struct BareLine
{
    int fd = -1;
    bool lineFeedMayFollow = false;
};

bool openBare(BareLine &line, const QString &path)
{
    line.fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (line.fd < 0)
        return false;
    termios tio;
    if (tcgetattr(line.fd, &tio) < 0)
        return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    return tcsetattr(line.fd, TCSANOW, &tio) == 0;
}

void bareSend(const BareLine &line, char byte)
{
    while (::write(line.fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// Waits for the reply's line end; what follows it in the same read is only ever its LF.
void bareAwaitReply(BareLine &line)
{
    QElapsedTimer waited;
    waited.start();
    char buffer[256];
    while (waited.elapsed() < ReadTimeoutMs) {
        pollfd fds{line.fd, POLLIN, 0};
        if (poll(&fds, 1, int(ReadTimeoutMs - waited.elapsed())) <= 0)
            continue;
        const ssize_t n = ::read(line.fd, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
            const char byte = buffer[i];
            if (line.lineFeedMayFollow && byte == '\n') {
                line.lineFeedMayFollow = false;
                continue;
            }
            if (byte == '\r' || byte == '\n') {
                line.lineFeedMayFollow = byte == '\r';
                return;
            }
        }
    }
}

void bareLine(BareLine &line, const QByteArray &text)
{
    for (const char byte : text)
        bareSend(line, byte);
    bareSend(line, '\r');
    bareAwaitReply(line);
}

void bareProperties(BareLine &line)
{
    bareSend(line, 'p');
    bareAwaitReply(line);
    bareLine(line, QByteArray::number(Property.PropNumber));
    bareLine(line, QByteArray::number(Property.PropValue));
}

void bareSendTune(BareLine &line)
{
    bareSend(line, 'f');
    bareAwaitReply(line);
    bareLine(line, TuneText);
}

double microseconds(const std::function<void()> &exchange)
{
    QElapsedTimer timer;
    timer.start();
    exchange();
    return timer.nsecsElapsed() / 1000.0;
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

// Every letter and every line must have left only after the reply to the one before it; an
// exchange that ran ahead of its replies would look fast for the wrong reason.
int linesAheadOfTheirReply(const SimReceiver &sim)
{
    const QList<SimReceiver::ReceivedByte> bytes = sim.receivedRecords();
    const QList<qint64> replies = sim.replyTimesUs();
    int ahead = 0;
    int unit = 0; // the letter or line that the next byte starts
    bool inLine = false;
    for (const SimReceiver::ReceivedByte &byte : bytes) {
        if (!inLine && unit > 0 && (unit > replies.size() || byte.atUs < replies.at(unit - 1)))
            ++ahead;
        const bool letter = !inLine && (byte.value == 'p' || byte.value == 'f');
        inLine = !letter && byte.value != '\r';
        if (!inLine)
            ++unit;
    }
    return ahead;
}

struct Samples
{
    std::vector<double> library;
    std::vector<double> bare;
};

void printRow(const char *name, const Samples &s)
{
    const double ratioMean = mean(s.library) / mean(s.bare);
    const double ratioMedian = median(s.library) / median(s.bare);
    std::printf("%-11s %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f  %s\n", name, mean(s.library),
                median(s.library), mean(s.bare), median(s.bare), ratioMean, ratioMedian,
                ratioMean <= Goal ? "within goal" : "ABOVE GOAL");
}

struct Exchange
{
    std::function<void()> library;
    std::function<void()> bare;
};

Samples discarded;

void measure(const Exchange &exchange, bool libraryFirst, Samples &samples)
{
    if (libraryFirst) {
        samples.library.push_back(microseconds(exchange.library));
        samples.bare.push_back(microseconds(exchange.bare));
    } else {
        samples.bare.push_back(microseconds(exchange.bare));
        samples.library.push_back(microseconds(exchange.library));
    }
}

int slowExchanges(const Samples &s)
{
    const auto slow = [](double us) { return us > ReadTimeoutMs * 1000.0 / 2; };
    return int(std::count_if(s.library.begin(), s.library.end(), slow) +
               std::count_if(s.bare.begin(), s.bare.end(), slow));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SimReceiver sim; // replies "OK" CR LF at once
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return 1;
    }
    // The bare descriptor first: once QSerialPort has the device, it takes it exclusively.
    BareLine bare;
    if (!openBare(bare, sim.slavePath())) {
        std::fprintf(stderr, "bare open of %s failed\n", qPrintable(sim.slavePath()));
        return 1;
    }
    SerialPortLibrary serial;
    if (serial.OPENCOM(sim.slavePath().toLocal8Bit() + ":38400,N,8,1") == 0) {
        std::fprintf(stderr, "OPENCOM %s failed\n", qPrintable(sim.slavePath()));
        return 1;
    }
    serial.TIMEINIT();
    serial.TIMEOUTS(ReadTimeoutMs);
    ReceiverProtocol protocol(serial);

    const Exchange properties{[&] { protocol.Properties(Property); },
                              [&] { bareProperties(bare); }};
    const Exchange tune{[&] { protocol.SendTune(QString::fromLatin1(TuneText)); },
                        [&] { bareSendTune(bare); }};
    Samples propertySamples;
    Samples tuneSamples;
    for (int i = -WarmUps; i < Exchanges; ++i) {
        // Turn about, so that neither side always runs on the heels of the other.
        const bool libraryFirst = i % 2 == 0;
        Samples &keepProperties = i < 0 ? discarded : propertySamples;
        Samples &keepTune = i < 0 ? discarded : tuneSamples;
        measure(properties, libraryFirst, keepProperties);
        measure(tune, libraryFirst, keepTune);
    }
    serial.CLOSECOM();
    ::close(bare.fd);

    const int expected = 4 * (WarmUps + Exchanges);
    sim.waitForCommands(expected, 2000);
    std::printf("%d exchanges of each kind per side after %d warm-ups; receiver replies at "
                "once; times in microseconds\n",
                Exchanges, WarmUps);
    std::printf("%-11s %10s %10s %10s %10s %8s %8s\n", "exchange", "lib mean", "lib median",
                "bare mean", "bare median", "ratio", "ratio md");
    printRow("Properties", propertySamples);
    printRow("SendTune", tuneSamples);
    const int seen = int(sim.commands().size());
    const int ahead = linesAheadOfTheirReply(sim);
    const int slow = slowExchanges(propertySamples) + slowExchanges(tuneSamples);
    std::printf("commands seen by the receiver: %d of %d; lines sent ahead of their reply: %d; "
                "exchanges that waited out half a time-out: %d\n",
                seen, expected, ahead, slow);
    std::printf("goal: ratio of the means at most %.2f\n", Goal);
    return seen == expected && ahead == 0 && slow == 0 ? 0 : 1;
}
