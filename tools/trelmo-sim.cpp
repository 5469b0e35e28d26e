// trelmo-sim: a simulated receiver on a pseudo-terminal. It prints the terminal's path, then
// one line for every command it receives, and runs until SIGINT or SIGTERM.

#include "about.h"
#include "simreceiver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <utility>

namespace {

// What the command line asks for, filled by readSetup. An empty linkPath or logPath means no link
// or no log.
struct Setup
{
    SimReceiver::Options options;
    QString linkPath;
    QString logPath;
};

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        "Simulated receiver on a pseudo-terminal. Prints the terminal's path, then each "
        "received command as: seconds since start, letter, lines in quotes.");
    parser.addHelpOption();
    parser.addVersionOption();
    // The names are looked up as strings by readSetup and its tables, so a renamed option must be
    // renamed there too. The options that take a number need their default of "0": without it an
    // option left out would yield an empty string, which nonNegative refuses.
    parser.addOptions({
        {"link", "Make a symbolic link to the terminal at <path>.", "path"},
        {"reply-text", "Text of every reply (default OK).", "text", "OK"},
        {"ending", "Line end of replies: crlf, cr, lf or none (default crlf).", "ending", "crlf"},
        {"silent", "Send no replies at all."},
        {"reply-delay", "Send each reply <ms> milliseconds late.", "ms", "0"},
        {"unsolicited", "Send a line of its own every <ms> milliseconds.", "ms", "0"},
        {"garbage", "Reply with binary bytes."},
        {"long-reply", "Reply with 64 KiB of text without a line end."},
        {"flood", "Send bytes of its own as fast as the line takes them."},
        {"vanish-after", "Close the terminal once <n> commands are complete.", "n", "0"},
        {"paced", "Bytes cross the line at the pace of 38400 8N1 (260 us a byte), both ways."},
        {"latency",
         "Pass what the receiver sends on <ms> milliseconds late, as a USB adapter's latency "
         "timer does (default 0; many adapters hold bytes up to 16 ms).",
         "ms", "0"},
        {"stop-reading-after",
         "Take nothing more from the line after <n> bytes (default 0: never).", "n", "0"},
        {"log", "Write every received byte to <file>: microseconds, value.", "file"},
    });
}

// Gives no value for text that is not a decimal whole number, is negative or does not fit an int:
// "12" gives 12, while "-1", "1.5", "" and "99999999999" give nothing.
std::optional<int> nonNegative(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The match is exact and case-sensitive, so "CRLF" gives no value and readSetup reports it.
std::optional<SimReceiver::Ending> parseEnding(const QString &text)
{
    if (text == "crlf")
        return SimReceiver::Ending::CrLf;
    if (text == "cr")
        return SimReceiver::Ending::Cr;
    if (text == "lf")
        return SimReceiver::Ending::Lf;
    if (text == "none")
        return SimReceiver::Ending::None;
    return std::nullopt;
}

// The options that switch a behaviour on, and those that take a whole number >= 0, with the
// field of the receiver's options each one sets.
using Options = SimReceiver::Options;
// Pointers to members let readSetup fill the fields in a loop; a new switch needs a row here and
// an entry in addOptions.
constexpr std::pair<const char *, bool Options::*> Switches[] = {
    {"silent", &Options::silent},        {"garbage", &Options::garbage},
    {"long-reply", &Options::longReply}, {"flood", &Options::flood},
    {"paced", &Options::paced},
};
// The order of the rows is also the order of the names in readSetup's error message.
constexpr std::pair<const char *, int Options::*> Counts[] = {
    {"reply-delay", &Options::replyDelayMs},
    {"unsolicited", &Options::unsolicitedEveryMs},
    {"vanish-after", &Options::vanishAfterCommands},
    {"latency", &Options::latencyMs},
    {"stop-reading-after", &Options::stopReadingAfterBytes},
};

// On false, *error holds the message and setup may be partly filled, so the caller must not use
// it.
bool readSetup(const QCommandLineParser &parser, Setup &setup, QString *error)
{
    Options &o = setup.options;
    const auto ending = parseEnding(parser.value("ending"));
    QStringList countNames;
    bool countsRead = true;
    // A bad value does not end the loop, because the error message names all the count options and
    // needs the full list.
    for (const auto &[name, field] : Counts) {
        const auto value = nonNegative(parser, name);
        countsRead = countsRead && value;
        o.*field = value.value_or(0);
        countNames << QStringLiteral("--%1").arg(name);
    }
    // The last name is taken off so that the message can join the others with commas and put "and"
    // before this one.
    const QString lastCount = countNames.takeLast();
    if (!ending) {
        *error = "--ending takes crlf, cr, lf or none";
        return false;
    }
    if (!countsRead) {
        *error = countNames.join(", ") + " and " + lastCount + " take a whole number >= 0";
        return false;
    }
    o.replyText = parser.value("reply-text").toLocal8Bit();
    o.ending = *ending;
    for (const auto &[name, field] : Switches)
        o.*field = parser.isSet(name);
    setup.linkPath = parser.value("link");
    setup.logPath = parser.value("log");
    return true;
}

// An old link is replaced; anything else at that path is left alone.
bool makeLink(const QString &target, const QString &linkPath, QString *error)
{
    // The link test comes first because exists() follows links: it is false for a link whose
    // target is gone, such as one left over from an earlier terminal, and QFile::link does not
    // overwrite an existing name.
    const QFileInfo old(linkPath);
    if (old.isSymLink())
        QFile::remove(linkPath);
    else if (old.exists()) {
        *error = QString("%1 exists and is not a link; not replacing it").arg(linkPath);
        return false;
    }
    if (!QFile::link(target, linkPath)) {
        *error = QString("cannot make the link %1").arg(linkPath);
        return false;
    }
    return true;
}

// Removes the link only while it still points to this run's terminal. If another run has since
// replaced it with its own, that one stays.
void removeLink(const QString &target, const QString &linkPath)
{
    const QFileInfo link(linkPath);
    if (link.isSymLink() && link.symLinkTarget() == target)
        QFile::remove(linkPath);
}

// Keeps a received line on one line of printable ASCII. The bytes A, quote, 0x0D come out as
// "A\"\x0d", outer quotes included.
QByteArray quoted(const QByteArray &line)
{
    QByteArray text = "\"";
    for (const char c : line) {
        // Where char is signed, a byte such as 0xE9 would be negative; as quint8 it passes the
        // range tests correctly and prints as \xe9.
        const auto byte = quint8(c);
        if (c == '"' || c == '\\')
            text += '\\' + QByteArray(1, c);
        else if (byte >= 32 && byte < 127)
            text += c;
        else
            text += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
    return text + '"';
}

// Builds one output line, with the time counted from startUs. A command 2005678 us after the
// start, with letter Q and lines a and b, gives: 2.005  Q  "a" "b".
QByteArray commandLine(const SimReceiver::Command &command, qint64 startUs)
{
    const qint64 ms = (command.startUs - startUs) / 1000;
    QByteArray line = QString::asprintf("%lld.%03lld  ", ms / 1000, ms % 1000).toLatin1();
    const auto letter = quint8(command.letter);
    // The range starts at 33, not 32 as in quoted, because a bare space could not be seen here; it
    // is printed as \x20.
    if (letter >= 33 && letter < 127)
        line += command.letter;
    else
        line += "\\x" + QByteArray::number(letter, 16).rightJustified(2, '0');
    // This space and the one in the loop put two before the first quoted line and one between the
    // others.
    if (!command.lines.isEmpty())
        line += ' ';
    for (const QByteArray &l : command.lines)
        line += ' ' + quoted(l);
    return line;
}

// Set once the log could not be written; the receiver goes on without it.
std::atomic<bool> logFailed = false;

// The receiver's own thread prints and logs as things happen. A log that cannot be written (a
// full disk, a file-size limit) is told at once, with the reason, and the program ends with
// status 1 in the end: a log with a hole in it must not pass for a whole one.
void attachOutput(SimReceiver &sim, QFile *log)
{
    const qint64 startUs = SimReceiver::nowUs();
    SimReceiver::ByteHandler onByte;
    if (log) {
        // The handler keeps the bare pointer, so the file must outlive the receiver. In main the
        // log is declared before sim and therefore destroyed after it.
        onByte = [log](const SimReceiver::ReceivedByte &b) {
            if (logFailed)
                return;
            // The time is logged as it comes, not counted from startUs as in the printed commands.
            const QByteArray line =
                QByteArray::number(b.atUs) + ' ' + QByteArray::number(b.value) + '\n';
            // QFile buffers, so write() alone can succeed on a full disk; flushing after each byte
            // brings the error out at once.
            if (log->write(line) == line.size() && log->flush())
                return;
            logFailed = true;
            std::fprintf(stderr, "trelmo-sim: cannot write the log %s: %s; logging stops.\n",
                         qPrintable(log->fileName()), qPrintable(log->errorString()));
        };
    }
    sim.setHandlers(onByte, [startUs](const SimReceiver::Command &command) {
        std::printf("%s\n", commandLine(command, startUs).constData());
        // Stdout is block-buffered when it goes to a pipe or file, and a reader there would
        // otherwise see commands late.
        std::fflush(stdout);
    });
}

// The signals in set must already be blocked in every thread, or one could be delivered with its
// default action and end the process before the clean-up in main.
int waitForStopSignal(const sigset_t &set)
{
    int signal = 0;
    sigwait(&set, &signal);
    return signal;
}

} // namespace

// Exit status: 2 for a bad command line, 1 when the log, the receiver or the link fails, 0
// otherwise.
int main(int argc, char *argv[])
{
    // Blocked before any thread starts, so that only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("trelmo-sim");
    QCoreApplication::setApplicationVersion(About::Version);
    QCommandLineParser parser;
    addOptions(parser);
    // parse() only reports an error, which leaves the message and the status 2 to this code;
    // process() would print its own and exit with 1.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "trelmo-sim: %s\nTry 'trelmo-sim --help'.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    // Tested before process(), which would answer --version itself and exit.
    if (parser.isSet("version"))
        About::showVersion("trelmo-sim");
    // --help, and --help-all with Qt's own options.
    parser.process(app);

    Setup setup;
    QString error;
    if (!readSetup(parser, setup, &error)) {
        std::fprintf(stderr, "trelmo-sim: %s\n", qPrintable(error));
        return 2;
    }
    QFile log(setup.logPath);
    if (!setup.logPath.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "trelmo-sim: cannot write %s\n", qPrintable(setup.logPath));
        return 1;
    }
    SimReceiver sim(setup.options);
    // The handlers are set before start(), so they are in place for the first byte.
    attachOutput(sim, log.isOpen() ? &log : nullptr);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "trelmo-sim: %s\n", qPrintable(error));
        return 1;
    }
    const QString slave = sim.slavePath();
    if (!setup.linkPath.isEmpty() && !makeLink(slave, setup.linkPath, &error)) {
        std::fprintf(stderr, "trelmo-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only once the link exists, so a script that waits for this line can open either
    // path. The hint below goes to stderr and keeps stdout to the path and the commands.
    std::printf("%s\n", qPrintable(slave));
    std::fflush(stdout);
    const QString portName = setup.linkPath.isEmpty() ? slave : setup.linkPath;
    std::fprintf(stderr, "trelmo-sim: receiver ready; type %s into the port box. Ctrl+C ends.\n",
                 qPrintable(portName));

    waitForStopSignal(stopSignals);
    sim.stop();
    if (!setup.linkPath.isEmpty())
        removeLink(slave, setup.linkPath);
    // The logFailed test keeps a failure that the byte handler has already reported from being
    // told twice.
    if (log.isOpen() && !logFailed && !log.flush()) {
        logFailed = true;
        std::fprintf(stderr, "trelmo-sim: cannot write the log %s: %s\n", qPrintable(setup.logPath),
                     qPrintable(log.errorString()));
    }
    return logFailed ? 1 : 0;
}
