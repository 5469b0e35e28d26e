#include "commands.h"

#include "batchinput.h"
#include "batchwords.h"
#include "commandhelp.h"
#include "filereplacement.h"
#include "leadingnumber.h"
#include "linefile.h"
#include "panelbus.h"
#include "panelreceiver.h"
#include "portfile.h"
#include "portlist.h"
#include "propertynames.h"
#include "receiverproperties.h"
#include "receiversession.h"
#include "stationcsv.h"
#include "stationfile.h"
#include "writerlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

ExitStatus badUsage(QTextStream &err, const QString &reason)
{
    err << "trelmo-ctl: " << reason << "\nTry 'trelmo-ctl --help'.\n";
    return ExitStatus::BadInput;
}

ExitStatus badInput(QTextStream &err, const QString &reason)
{
    err << "trelmo-ctl: " << reason << '\n';
    return ExitStatus::BadInput;
}

// A path as the user reads it in a message; "-" is standard input or output.
QString shown(const QString &path, const char *dash = "standard input")
{
    return path == QLatin1String("-") ? QString::fromLatin1(dash)
                                      : QDir::toNativeSeparators(QDir().absoluteFilePath(path));
}

// Why a file cannot be read, in the words of the system where it has them.
QString whyUnreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (!info.isFile())
        return QStringLiteral("it is not a plain file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return QStringLiteral("it could not be read whole");
}

// --port, else the port file in the settings folder. Where neither names a port nothing is
// opened: the panel's first port (COM1:) is most likely not the receiver but a serial port
// built into the computer, and the command would go out on it.
std::optional<QString> portName(const CommandOptions &options, QString *error)
{
    // The colons that may end a name ("COM1:") name no port by themselves.
    const auto noName = [](const QString &name) {
        return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u':'; });
    };
    if (options.portGiven) {
        if (!noName(options.port))
            return options.port;
        *error = QStringLiteral("--port names no port; give the receiver's, for example "
                                "--port ttyUSB0 (trelmo-ctl ports lists them)");
        return std::nullopt;
    }
    const QString portFile =
        QDir(options.settingsFolder).absoluteFilePath(QString::fromLatin1(PortFile::FileName));
    const std::optional<QString> named = PortFile::read(portFile);
    if (!named || noName(*named)) {
        *error = QStringLiteral("no port was given with --port, and the port file %1 names "
                                "none: %2.\nGive the receiver's port with --port NAME "
                                "(trelmo-ctl ports lists them), or --user-settings for the "
                                "port the panel from the menu uses.")
                     .arg(shown(portFile), named ? QStringLiteral("its first line names no port")
                                                 : whyUnreadable(portFile));
        return std::nullopt;
    }
    return named;
}

// Runs one command against the receiver and tells how it ended. The port is opened for the
// command alone, or in a batch once for all its commands.
// Opens the port for the session, or finds the running panel that holds it, unless --direct
// says no. A port of this computer is opened first: its lock tells when a program holds it.
// A port on another computer has no such lock, and a second connection could take the server
// from the window, so a window that holds it is looked for first. The messages of an open
// that failed go to err, with the reason no panel could be reached.
bool openOrReachPanel(const CommandOptions &options, ReceiverSession &session, const QString &port,
                      std::unique_ptr<PanelReceiver> &panel, QTextStream &err)
{
    QString why;
    if (!options.direct && PanelBus::isNetworkPort(port)) {
        panel = PanelReceiver::find(port, &why);
        if (panel)
            return true;
    }
    // The session's messages go to err once it is open; those of the open itself wait until
    // it is known whether a panel is reached instead. An earlier open's handler is dropped.
    QObject::disconnect(&session, &ReceiverSession::told, nullptr, nullptr);
    QStringList messages;
    const QMetaObject::Connection kept = QObject::connect(
        &session, &ReceiverSession::told, [&messages](const QString &text) { messages << text; });
    const bool opened = session.open(port);
    QObject::disconnect(kept);
    QObject::connect(&session, &ReceiverSession::told,
                     [&err](const QString &text) { err << text << Qt::endl; });
    const std::optional<OpenFailure> failure = session.lastOpenFailure();
    if (!opened && !options.direct && failure && failure->cause == OpenFailureCause::PortInUse) {
        panel = PanelReceiver::find(port, &why);
        if (!panel)
            messages
                << QStringLiteral("trelmo-ctl could not reach a panel that holds it: %1.").arg(why);
    }
    if (!panel) {
        for (const QString &text : messages)
            err << text << Qt::endl;
    }
    return opened || panel;
}

// A port that a running panel holds is reached through that panel, unless --direct says no.
template <typename Work>
ExitStatus withReceiver(const CommandOptions &options, QTextStream &err, Work &&work)
{
    std::optional<ReceiverSession> ownSession;
    ReceiverSession &session = options.session ? *options.session : ownSession.emplace();
    std::unique_ptr<PanelReceiver> panel;
    Receiver *receiver = &session;
    if (!session.isOpen()) {
        QString error;
        const std::optional<QString> port = portName(options, &error);
        // A --port that names nothing is a mistake on the command line; a port file that
        // names nothing is bad input.
        if (!port)
            return options.portGiven ? badUsage(err, error) : badInput(err, error);
        if (!openOrReachPanel(options, session, *port, panel, err))
            return ExitStatus::PortNotOpened;
        if (panel)
            receiver = panel.get();
    }
    const int timedOutBefore = receiver->timedOutReplies();
    work(*receiver);
    ExitStatus status = ExitStatus::Ok;
    if (const std::optional<Receiver::Refusal> refused = receiver->refusal()) {
        err << "trelmo-ctl: " << refused->text << '\n';
        return refused->status;
    }
    if (receiver->portLost()) {
        status = ExitStatus::PortLost;
        err << "trelmo-ctl: the serial port " << receiver->portName()
            << " went away before the command was over.\n";
    } else if (receiver->runStopped()) {
        status = ExitStatus::PortLost;
        err << "trelmo-ctl: the memory run was ended in the panel's window before it was "
               "over.\n";
    } else if (receiver->timedOutReplies() > timedOutBefore) {
        status = ExitStatus::NoAnswer;
    }
    if (ownSession)
        ownSession->finish();
    if (status == ExitStatus::NoAnswer)
        err << "trelmo-ctl: the receiver did not answer within " << SerialLibrary::ReadTimeoutMs
            << " ms; every byte was sent all the same.\n";
    return status;
}

// With an encoding, also how the file is written, to be written back the same way.
std::optional<QStringList> readStationFile(const QString &path, LineFile::Encoding *encoding,
                                           QString *error)
{
    std::optional<QStringList> texts = LineFile::readLines(path, StationFile::LineCount, encoding);
    if (!texts) {
        *error = QStringLiteral("the station file %1 cannot be read: %2")
                     .arg(shown(path), whyUnreadable(path));
        return std::nullopt;
    }
    texts->resize(StationFile::LineCount);
    return texts;
}

std::optional<QByteArray> readInput(const QString &path, QString *error)
{
    QFile file;
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(shown(path), file.errorString());
        return std::nullopt;
    }
    // A device or an endless pipe would be read until the memory runs out.
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = file.read(LineFile::ChunkBytes);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > StationCsv::MaxCsvBytes) {
            *error = QStringLiteral("%1 holds more than the %2 MiB that a CSV of the station "
                                    "file can need; nothing was imported")
                         .arg(shown(path))
                         .arg(StationCsv::MaxCsvBytes / (1024 * 1024));
            return std::nullopt;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(shown(path), file.errorString());
        return std::nullopt;
    }
    return bytes;
}

bool writeOutput(const QString &path, const QByteArray &bytes, QTextStream &out, QString *error)
{
    QString why;
    if (path == QLatin1String("-")) {
        out.flush();
        if (FileReplacement::writeToOutput(fileno(stdout), bytes, &why))
            return true;
        *error = QStringLiteral("the standard output could not be written: %1").arg(why);
        return false;
    }
    // Every write checked, synced before it replaces the old file; never a device or a FIFO.
    if (FileReplacement::replace(path, bytes, &why))
        return true;
    *error = QStringLiteral("%1 could not be written: %2").arg(shown(path), why);
    return false;
}

// The running panel whose station lists these are: it holds the port and saves its slots to
// the station file named, or to its own when --stations names none. Its slot boxes are then
// the lists; a file written beside it would be written over at the panel's exit.
std::unique_ptr<PanelReceiver> panelWithStations(const CommandOptions &options)
{
    QString why;
    const std::optional<QString> port = options.direct ? std::nullopt : portName(options, &why);
    std::unique_ptr<PanelReceiver> panel = port ? PanelReceiver::find(*port, &why) : nullptr;
    if (panel && options.stationsGiven &&
        QFileInfo(panel->stationFile()) != QFileInfo(options.stationFile))
        return nullptr;
    return panel;
}

ExitStatus exportStations(const CommandOptions &options, const QString &csvPath, QTextStream &out,
                          QTextStream &err)
{
    QString error;
    const std::unique_ptr<PanelReceiver> panel = panelWithStations(options);
    const std::optional<QStringList> texts =
        panel ? panel->stationTexts(&error) : readStationFile(options.stationFile, nullptr, &error);
    if (!texts)
        return badInput(err, error);
    const StationCsv::Formulas formulas =
        options.formulasAsTyped ? StationCsv::Formulas::AsTyped : StationCsv::Formulas::Guarded;
    if (!writeOutput(csvPath, StationCsv::fromStationTexts(*texts, formulas), out, &error))
        return badInput(err, error);
    return ExitStatus::Ok;
}

// The CSV's slots put into the texts before; the notes and a refusal go to err, which names
// what stays unchanged then.
std::optional<StationCsv::Imported> mergeCsv(const CommandOptions &options, const QByteArray &csv,
                                             const QString &csvPath, const QStringList &before,
                                             const QString &unchanged, QTextStream &err)
{
    QString error;
    QStringList notes;
    std::optional<StationCsv::Imported> imported =
        StationCsv::intoStationTexts(csv, before, options.replaceUnmappable, &notes, &error);
    for (const QString &note : notes)
        err << "trelmo-ctl: " << shown(csvPath) << ": " << note << ".\n";
    if (!imported)
        badInput(err,
                 QStringLiteral("%1, %2; %3 is unchanged").arg(shown(csvPath), error, unchanged));
    return imported;
}

void reportReplaced(const StationCsv::Imported &imported, QTextStream &err)
{
    if (imported.replaced > 0)
        err << "trelmo-ctl: " << imported.replaced
            << " characters that the station file cannot hold became '?'.\n";
}

// Into the slot boxes of the panel, which saves them at its exit with the user's own edits.
ExitStatus importIntoPanel(const CommandOptions &options, PanelReceiver &panel,
                           const QByteArray &csv, const QString &csvPath, QTextStream &err)
{
    QString error;
    const std::optional<QStringList> before = panel.stationTexts(&error);
    if (!before)
        return badInput(err, QStringLiteral("the panel's slots cannot be read: %1").arg(error));
    const std::optional<StationCsv::Imported> imported =
        mergeCsv(options, csv, csvPath, *before, QStringLiteral("the panel's station list"), err);
    if (!imported)
        return ExitStatus::BadInput;
    if (!panel.fillSlots(*before, imported->stationTexts, &error))
        return badInput(err, QStringLiteral("the panel did not take the slots: %1").arg(error));
    reportReplaced(*imported, err);
    return ExitStatus::Ok;
}

ExitStatus importStations(const CommandOptions &options, const QString &csvPath, QTextStream &err)
{
    QString error;
    const std::optional<QByteArray> csv = readInput(csvPath, &error);
    if (!csv)
        return badInput(err, error);
    if (const std::unique_ptr<PanelReceiver> panel = panelWithStations(options))
        return importIntoPanel(options, *panel, *csv, csvPath, err);
    // From reading the station file to replacing it, no other import and no panel saves it.
    const WriterLock lock(options.stationFile);
    if (!lock.isHeld())
        return badInput(err, QStringLiteral("%1 is being saved by %2; nothing was imported")
                                 .arg(options.stationFile, lock.holder()));
    // A station file that is not there yet starts with empty slots, as in the panel; one
    // that is there but cannot be read is never replaced.
    QStringList before;
    before.resize(StationFile::LineCount);
    // A file in UTF-8 stays in UTF-8, so that the slots the CSV does not name keep every
    // character.
    LineFile::Encoding encoding = LineFile::Encoding::CodePage;
    if (QFile::exists(options.stationFile)) {
        const std::optional<QStringList> texts =
            readStationFile(options.stationFile, &encoding, &error);
        if (!texts)
            return badInput(err, error);
        before = *texts;
    }
    const std::optional<StationCsv::Imported> imported =
        mergeCsv(options, *csv, csvPath, before, shown(options.stationFile), err);
    if (!imported)
        return ExitStatus::BadInput;
    // A settings folder named for the first time is made, as the panel makes it.
    QDir().mkpath(QFileInfo(options.stationFile).absolutePath());
    if (!StationFile::write(options.stationFile, imported->stationTexts, encoding, &error))
        return badInput(
            err,
            QStringLiteral("%1 could not be saved: %2").arg(shown(options.stationFile), error));
    reportReplaced(*imported, err);
    return ExitStatus::Ok;
}

// The slot numbers a band's memory run writes: those whose frequency lies above the band's
// threshold.
QList<int> slotsToWrite(Band band, const QStringList &texts)
{
    QList<int> numbers;
    for (int index = 0; index < SlotCount; ++index) {
        const int line = StationFile::lineOf(band, SlotColumn::Frequency, index);
        if (aboveThreshold(texts.value(line), memoryThreshold(band)))
            numbers.append(index + 1);
    }
    return numbers;
}

// "slot k of n" on one line of the terminal, rewritten for each slot.
class Progress
{
public:
    Progress(QTextStream &out, Band band, const QStringList &texts)
        : m_out(out), m_band(bandName(band)), m_total(int(slotsToWrite(band, texts).size()))
    {
    }

    void slotStarting(int slotNumber)
    {
        m_out << "\r" << m_band << " memories: slot " << ++m_done << " of " << m_total
              << " (memory " << slotNumber << ")" << Qt::flush;
    }

    void finish()
    {
        if (m_done > 0)
            m_out << "\n" << Qt::flush;
    }

private:
    QTextStream &m_out;
    const char *m_band;
    int m_total = 0;
    int m_done = 0;
};

// The slots a memory run would write that it did not, by their memory numbers.
void reportSlotsNotWritten(QTextStream &err, Band band, const QList<int> &notWritten)
{
    QStringList missing;
    for (const int slot : notWritten)
        missing.append(QString::number(slot));
    if (!missing.isEmpty())
        err << "trelmo-ctl: " << bandName(band) << (missing.size() == 1 ? " memory " : " memories ")
            << missing.join(QStringLiteral(", ")) << (missing.size() == 1 ? " was" : " were")
            << " not written.\n";
}

ExitStatus set(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
               QTextStream &err)
{
    if (arguments.size() != 2)
        return badUsage(err, QStringLiteral("set takes a property and a value"));
    const std::optional<int> property = PropertyNames::numberOf(arguments.at(0));
    if (!property)
        return badUsage(err, QStringLiteral("there is no property \"%1\"; the properties are "
                                            "%2, or their numbers 0 to %3")
                                 .arg(arguments.at(0), PropertyNames::all().join(", "),
                                      QString::number(ReceiverProperties::Count - 1)));
    const ReceiverProperty &row = ReceiverProperties::at(*property);
    bool isNumber = false;
    const int value = arguments.at(1).toInt(&isNumber);
    if (!isNumber || !row.inRange(value))
        return badUsage(err, QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                                 .arg(PropertyNames::nameOf(*property))
                                 .arg(std::min(row.min, row.max))
                                 .arg(std::max(row.min, row.max))
                                 .arg(arguments.at(1)));
    return withReceiver(options, err, [&](Receiver &receiver) {
        const QString caption = receiver.set(*property, int16_t(value));
        // A change that did not reach the receiver has no caption to show.
        if (!receiver.refusal() && !receiver.portLost())
            out << caption << Qt::endl;
    });
}

ExitStatus tune(const CommandOptions &options, const QStringList &arguments, QTextStream &,
                QTextStream &err)
{
    if (arguments.size() != 1)
        return badUsage(err, QStringLiteral("tune takes one frequency text"));
    // Bytes that are not UTF-8 arrive as replacement characters, which would go out as '?'.
    if (arguments.at(0).contains(QChar::ReplacementCharacter))
        return badInput(err, QStringLiteral("the frequency text is not valid UTF-8; nothing was "
                                            "sent"));
    return withReceiver(options, err, [&](Receiver &receiver) { receiver.tune(arguments.at(0)); });
}

ExitStatus program(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                   QTextStream &err)
{
    if (arguments.size() != 1)
        return badUsage(err, QStringLiteral("program takes a band, fm or am"));
    const std::optional<Band> named = bandNamed(arguments.at(0).toUpper().toStdString());
    if (!named)
        return badUsage(
            err, QStringLiteral("the band \"%1\" is neither fm nor am").arg(arguments.at(0)));
    const Band band = *named;
    // A running panel that holds the port writes the slots its window holds: the station
    // file is not needed then.
    QString error;
    std::optional<QStringList> texts;
    if (!QFile::exists(options.stationFile))
        error = QStringLiteral("there is no station file %1").arg(shown(options.stationFile));
    else
        texts = readStationFile(options.stationFile, nullptr, &error);
    if (!texts && !panelWithStations(options))
        return badInput(err, error);
    QList<int> notWritten;
    const ExitStatus status = withReceiver(options, err, [&](Receiver &receiver) {
        // A panel writes the slots its window holds, as its "Memory" button does.
        const QStringList written =
            receiver.ownStationTexts().value_or(texts.value_or(QStringList()));
        Progress progress(out, band, written);
        QMetaObject::Connection shown;
        if (options.progress)
            shown = QObject::connect(
                &receiver, &Receiver::memorySlotStarting,
                [&progress](Band, int slotNumber) { progress.slotStarting(slotNumber); });
        receiver.program(band, written);
        QObject::disconnect(shown);
        progress.finish();
        notWritten = receiver.slotsNotWritten(slotsToWrite(band, written));
    });
    if (status == ExitStatus::PortLost)
        reportSlotsNotWritten(err, band, notWritten);
    return status;
}

ExitStatus stations(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                    QTextStream &err)
{
    if (arguments.size() != 2 ||
        (arguments.at(0) != QLatin1String("export") && arguments.at(0) != QLatin1String("import")))
        return badUsage(err, QStringLiteral("use stations export FILE.csv or "
                                            "stations import FILE.csv"));
    if (arguments.at(0) == QLatin1String("export"))
        return exportStations(options, arguments.at(1), out, err);
    return importStations(options, arguments.at(1), err);
}

ExitStatus ports(const CommandOptions &, const QStringList &arguments, QTextStream &out,
                 QTextStream &err)
{
    if (!arguments.isEmpty())
        return badUsage(err, QStringLiteral("ports takes no arguments"));
    const QList<PortDetails> found = PortList::fromSystem(QStringLiteral("/dev/serial/by-id"));
    if (found.isEmpty())
        err << "No serial port was found on this computer.\n";
    out << PortList::text(found);
    return ExitStatus::Ok;
}

// One line of a batch: a command and its words as they would follow "trelmo-ctl" on the
// command line. Options belong on trelmo-ctl's own command line, where they hold for every
// line; "--" lets the words after it begin with "--".
ExitStatus runLine(QStringList words, const CommandOptions &options, QTextStream &out,
                   QTextStream &err)
{
    const QString name = words.takeFirst();
    QStringList values;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.at(i) == QLatin1String("--")) {
            values += words.mid(i + 1);
            break;
        }
        if (words.at(i).startsWith(QLatin1String("--")))
            return badUsage(err, QStringLiteral("the option %1 goes on trelmo-ctl's command "
                                                "line, in front of batch, not into a line")
                                     .arg(words.at(i)));
        values << words.at(i);
    }
    if (name.startsWith(QLatin1Char('-')))
        return badUsage(err, QStringLiteral("the option %1 goes on trelmo-ctl's command line, "
                                            "in front of batch, not into a line")
                                 .arg(name));
    const Command *command = Commands::find(name);
    if (!command)
        return badUsage(err, CommandHelp::unknownCommand(name));
    if (!command->inBatch)
        return badUsage(err, QStringLiteral("a batch cannot run another batch"));
    return command->run(options, values, out, err);
}

ExitStatus batch(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                 QTextStream &err)
{
    if (arguments.size() > 1)
        return badUsage(err, QStringLiteral("batch takes one file of commands, or - or nothing "
                                            "for standard input"));
    const QString path = arguments.value(0, QStringLiteral("-"));
    QFile file;
    const bool fromStandardInput = path == QLatin1String("-");
    if (!fromStandardInput && (file.setFileName(path), !file.open(QIODevice::ReadOnly)))
        return badInput(err, QStringLiteral("the commands in %1 cannot be read: %2")
                                 .arg(shown(path), file.errorString()));
    BatchInput input(fromStandardInput ? fileno(stdin) : file.handle());

    ReceiverSession session;
    CommandOptions lineOptions = options;
    lineOptions.session = &session;
    ExitStatus first = ExitStatus::Ok;
    const auto failed = [&](int line, ExitStatus status) {
        out.flush();
        err << "trelmo-ctl: " << shown(path) << ", line " << line << ": "
            << (options.keepGoing ? "failed with status " : "stopped with status ") << int(status)
            << '\n';
        err.flush();
        if (first == ExitStatus::Ok)
            first = status;
        return !options.keepGoing;
    };
    const auto refused = [&](int line, const QString &why) {
        badInput(err,
                 QStringLiteral("%1, line %2: %3").arg(shown(path), QString::number(line), why));
        return failed(line, ExitStatus::BadInput);
    };
    for (int line = 1;; ++line) {
        const BatchInput::Result read = input.next();
        if (read == BatchInput::Result::End)
            break;
        if (read == BatchInput::Result::Failed) {
            refused(line,
                    QStringLiteral("the commands could not be read: %1").arg(input.errorString()));
            break;
        }
        // A line of no end (an endless pipe, a device) is cut off rather than filling the
        // memory, and its tail is no command of its own.
        if (read == BatchInput::Result::TooLong) {
            refused(line, QStringLiteral("longer than %1 bytes; it and the lines after it were "
                                         "not run")
                              .arg(BatchInput::MaxLineBytes));
            break;
        }
        QString error;
        const std::optional<QStringList> words =
            BatchWords::split(QString::fromUtf8(input.line()).remove(QLatin1Char('\r')), &error);
        // A pipe closed in the middle of "set volume 40" leaves "set volume 4".
        if (read == BatchInput::Result::CutOff) {
            if (!words || !words->isEmpty())
                refused(line, QStringLiteral("the last line has no line end, so it may be cut "
                                             "short; it was not run"));
            break;
        }
        if (!words) {
            if (refused(line, error))
                break;
            continue;
        }
        if (words->isEmpty())
            continue;
        const ExitStatus status = runLine(*words, lineOptions, out, err);
        out.flush();
        if (status != ExitStatus::Ok && failed(line, status))
            break;
        session.betweenCommands();
    }
    session.finish();
    return first;
}

// The commands, written once: the command line and a batch find them here, and --help lists
// them from here.
constexpr Command Table[] = {
    {"set", "PROPERTY VALUE",
     "send one receiver property (volume, fm.deemphasis, fm.mute-rate, am.filter, ... or 0 to "
     "{last property number}) and print the caption the panel's slider label shows",
     set},
    {"tune", "TEXT", "tune the receiver to the frequency text", tune},
    {"program", "fm|am",
     "write the band's stations above its threshold into the receiver's memories, as the "
     "panel's \"Memory\" button does",
     program},
    {"stations", "export FILE.csv", "the station file as CSV (band,slot,frequency,name)", stations},
    {"stations", "import FILE.csv", "the CSV's slots into the station file; other slots stay",
     stations},
    {"ports", "", "the serial ports, their stable names and USB identity", ports},
    {"batch", "[FILE]",
     "the commands in FILE (or standard input), one a line as they follow trelmo-ctl, over one "
     "opening of the port; stops at the first that fails (--keep-going goes on)",
     batch, false},
};

} // namespace

namespace Commands {

std::span<const Command> table()
{
    return Table;
}

const Command *find(const QString &name)
{
    for (const Command &command : Table) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

} // namespace Commands
