// A receiver on another computer against the same receiver on a local pseudo-terminal: a
// slider exchange and a twenty-slot FM memory run through the serial library and the
// receiver protocol, to the simulated receiver, once on its pseudo-terminal and once through
// a real ser2net on 127.0.0.1 serving that pseudo-terminal (the README's recipe over telnet
// and raw, and ser2net's defaults over telnet). Times are taken at the receiver, from the
// arrival of each byte, and every pause of the memory run is checked there.

#include "receivercommand.h"
#include "receiverprotocol.h"
#include "ser2net.h"
#include "serialportlibrary.h"
#include "simreceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

constexpr int Exchanges = 200;
constexpr int Slots = 20;
const char *const Frequency = "98500";

struct Route
{
    const char *name;
    // Empty: the local pseudo-terminal.
    const char *accepter;
    bool recipe;
};

const Route Routes[] = {
    {"local pty", "", true},
    {"ser2net telnet(rfc2217), recipe", "telnet", true},
    {"ser2net raw, recipe", "raw", true},
    {"ser2net telnet(rfc2217), defaults", "telnet", false},
};

struct Figures
{
    double exchangeAtReceiverUs = 0; // median, letter to last CR at the receiver
    double exchangeAtProgramUs = 0;  // median, call to return
    double runMs = 0;                // the memory run, first letter to last CR
    // The shortest gap at the receiver where each kind of pause is due, in ms.
    double shortestStart = 1e9;
    double shortestCharacter = 1e9;
    double shortestEnd = 1e9;
    bool ok = false;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The gaps at the receiver where the FM slot command pauses: after the letter (its reply
// and the start pause lie between the letter and the slot number), between the frequency's
// characters and before its CR (a character pause each), and from the last CR to the next
// slot's letter (the end pause).
void measurePauses(const QList<SimReceiver::ReceivedByte> &bytes, Figures &figures)
{
    const auto ms = [&](qsizetype from, qsizetype to) {
        return (bytes.at(to).atUs - bytes.at(from).atUs) / 1000.0;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i).value != quint8(ReceiverCommands::FmSlot.letter))
            continue;
        // n, slot digits, CR, frequency, CR
        qsizetype j = i + 1;
        figures.shortestStart = std::min(figures.shortestStart, ms(i, j));
        while (j < bytes.size() && bytes.at(j).value != ReceiverCommands::LineEnd)
            ++j;
        const qsizetype frequency = j + 1;
        qsizetype k = frequency;
        while (k < bytes.size() && bytes.at(k).value != ReceiverCommands::LineEnd) {
            if (k + 1 < bytes.size())
                figures.shortestCharacter = std::min(figures.shortestCharacter, ms(k, k + 1));
            ++k;
        }
        if (k + 1 < bytes.size())
            figures.shortestEnd = std::min(figures.shortestEnd, ms(k, k + 1));
    }
}

Figures measure(const Route &route)
{
    Figures figures;
    SimReceiver::Options options;
    options.ending = SimReceiver::Ending::Cr;
    SimReceiver sim(options);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulated receiver: %s\n", qPrintable(error));
        return figures;
    }
    Ser2net server;
    QString portName = sim.slavePath();
    if (*route.accepter) {
        Ser2net::Options serverOptions;
        serverOptions.device = sim.slavePath();
        serverOptions.recipe = route.recipe;
        if (!server.start(serverOptions, &error)) {
            std::fprintf(stderr, "ser2net: %s\n", qPrintable(error));
            return figures;
        }
        portName = QByteArray(route.accepter) == "raw" ? server.rawName() : server.telnetName();
    }
    SerialPortLibrary serial;
    if (serial.OPENCOM(SerialLibrary::connectString(portName).toUtf8()) == 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(portName));
        return figures;
    }
    serial.TIMEINIT();
    serial.TIMEOUTS(SerialLibrary::ReadTimeoutMs);
    ReceiverProtocol protocol(serial);

    QList<double> atProgram;
    for (int i = 0; i < Exchanges; ++i) {
        QElapsedTimer took;
        took.start();
        protocol.sendProperty(0, 62);
        atProgram << took.nsecsElapsed() / 1000.0;
    }
    if (!sim.waitForCommands(Exchanges, 5000))
        return figures;
    QList<double> atReceiver;
    for (const SimReceiver::Command &command : sim.commands())
        atReceiver << double(command.endUs - command.startUs);
    figures.exchangeAtReceiverUs = median(atReceiver);
    figures.exchangeAtProgramUs = median(atProgram);

    const qsizetype before = sim.receivedRecords().size();
    for (int slot = 1; slot <= Slots; ++slot) {
        const StationSlot station{[] { return QString::fromLatin1(Frequency); },
                                  [] { return QString(); }};
        protocol.storeFmSlot(slot, station, {});
    }
    if (!sim.waitForCommands(Exchanges + Slots, 5000))
        return figures;
    const QList<SimReceiver::ReceivedByte> run = sim.receivedRecords().mid(before);
    figures.runMs = (run.last().atUs - run.first().atUs) / 1000.0;
    measurePauses(run, figures);
    figures.ok = sim.commands().size() == Exchanges + Slots;
    serial.CLOSECOM();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ReceiverCommand &fm = ReceiverCommands::FmSlot;
    std::printf("slider exchange (p 0 62, %d times) and a %d-slot FM run (\"%s\"); the receiver "
                "replies at once\n",
                Exchanges, Slots, Frequency);
    std::printf("pauses due: start %.0f ms, character %.0f ms, end %.0f ms\n\n", fm.startPauseMs,
                fm.characterPauseMs, fm.endPauseMs);
    std::printf("%-36s %12s %8s %12s %10s %8s   %s\n", "route", "exchange us", "ratio",
                "at program", "run ms", "ratio", "shortest pauses start/char/end ms");
    Figures local;
    bool allOk = true;
    for (const Route &route : Routes) {
        const Figures figures = measure(route);
        if (!figures.ok) {
            std::printf("%-36s failed\n", route.name);
            allOk = false;
            continue;
        }
        if (!*route.accepter)
            local = figures;
        const bool pausesKept = figures.shortestStart >= fm.startPauseMs &&
                                figures.shortestCharacter >= fm.characterPauseMs &&
                                figures.shortestEnd >= fm.endPauseMs;
        allOk = allOk && pausesKept;
        std::printf("%-36s %12.0f %8.2f %12.0f %10.1f %8.3f   %.2f / %.2f / %.2f%s\n", route.name,
                    figures.exchangeAtReceiverUs,
                    figures.exchangeAtReceiverUs / local.exchangeAtReceiverUs,
                    figures.exchangeAtProgramUs, figures.runMs, figures.runMs / local.runMs,
                    figures.shortestStart, figures.shortestCharacter, figures.shortestEnd,
                    pausesKept ? "" : "  SHORT");
    }
    return allOk ? 0 : 1;
}
