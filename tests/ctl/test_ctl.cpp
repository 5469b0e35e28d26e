/*
 * Runs the trelmo-ctl program as a child process and checks its exit status, its two output
 * streams, the files it leaves and the exact bytes a simulated receiver got over a
 * pseudo-terminal. init gives each test row a fresh folder and environment; the tests put a port
 * file, a station file or a CSV there, run the program through ctl, then compare. A function whose
 * name ends in _data fills the rows that the test of the same name fetches by column name. Where
 * the receiver is involved, it must be started before the run, and the tests wait for its commands
 * or bytes before comparing what it received.
 */
#include "await.h"
#include "batchinput.h"
#include "platformcode.h"
#include "properties.h"
#include "pseudoterminal.h"
#include "receiverproperties.h"
#include "replyorder.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "simstart.h"
#include "stationfile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Lets the receiver's options travel in a QVariant, which QTest::addColumn and QFETCH need for the
// "receiver" column of amRunWaitsForEachReply. The macro has to stand outside any namespace, hence
// its place above the unnamed one.
Q_DECLARE_METATYPE(SimReceiver::Options)

namespace {

// What one run of the program left behind. Both outputs are kept as raw bytes, because the tests
// compare encodings and line ends that a conversion to QString could hide.
struct Run
{
    // The tests expect 0 for success, 1 for a receiver that does not answer, 2 for a refused
    // command line or input, 3 for a port that could not be opened and 4 for a port lost on the
    // way. The value -1 stays for a run that did not start, was killed after the time-out or
    // crashed, so it matches none of them.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The station file of 80 lines as the panel writes it, Windows-1252 and CR LF.
QByteArray stationFile(const QList<QByteArray> &lines)
{
    // A list shorter than 80 is filled up with empty lines, since value() gives an empty array
    // beyond the end: stationFile({"98500", "Jazz"}) has two texts and 78 bare line ends. Entries
    // past the 80th would be dropped without notice.
    QByteArray bytes;
    for (int i = 0; i < 80; ++i)
        bytes += lines.value(i) + "\r\n";
    return bytes;
}

// The line of the frequency of slot index k in a band, counted from 0; the name follows it.
int fmLine(int index)
{
    return StationFile::lineOf(Band::FM, SlotColumn::Frequency, index);
}
int amLine(int index)
{
    return StationFile::lineOf(Band::AM, SlotColumn::Frequency, index);
}

// The station file with the same frequency and name in the given memories of one band, the
// other slots empty.
QByteArray stationFileWith(Band band, const QList<int> &memories, const QByteArray &frequency,
                           const QByteArray &name)
{
    // Round brackets make 80 empty entries, so the assignments below may index any line of the
    // file. A list made empty would have to grow first.
    QList<QByteArray> lines(80);
    for (const int memory : memories) {
        // Memories are numbered from 1 as on the command line, while lineOf counts slots from 0,
        // hence the - 1. The callers pass numbers from 1 to 20.
        lines[StationFile::lineOf(band, SlotColumn::Frequency, memory - 1)] = frequency;
        lines[StationFile::lineOf(band, SlotColumn::Name, memory - 1)] = name;
    }
    return stationFile(lines);
}

} // namespace

// trelmo-ctl as a user runs it, against the simulated receiver on a pseudo-terminal.
class TestCtl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void setSendsThePanelsBytes_data();
    void setSendsThePanelsBytes();
    void setRefusesBadUsage_data();
    void setRefusesBadUsage();
    void portComesFromThePortFile();
    void noPortNamedOpensNothing();
    void settingsFolderChoices_data();
    void settingsFolderChoices();
    void userSettingsReachThePanelsFiles();
    void tuneSendsTheTextUnchanged_data();
    void tuneSendsTheTextUnchanged();
    void tuneRefusesTextThatIsNotUtf8_data();
    void tuneRefusesTextThatIsNotUtf8();
    void programSendsTheMemoryRun_data();
    void programSendsTheMemoryRun();
    void programShowsProgressOnlyOnATerminal();
    void silentReceiverGivesStatusOne_data();
    void silentReceiverGivesStatusOne();
    void missingPortGivesStatusThree();
    void vanishingReceiverGivesStatusFour_data();
    void vanishingReceiverGivesStatusFour();
    void vanishingReceiverPrintsNoCaption();
    void portInUseIsTold();
    void panelHoldingThePortIsNamed();
    void ownPortLoadsNoNetworkAndNoBus();
    void missingModulesAreTold();
    void helpAndVersion();
    void csvRoundTrip();
    void importKeepsUnnamedSlots();
    void importRefusalLeavesTheStationFile_data();
    void importRefusalLeavesTheStationFile();
    void failedImportWithoutAStationFileSaysNoneWasWritten();
    void importReplacesUnmappableWhenAsked();
    void importTakesWhatSpreadsheetsWrite_data();
    void importTakesWhatSpreadsheetsWrite();
    void importRefusesEndlessInput_data();
    void importRefusesEndlessInput();
    void portsListsTheSystemsPorts();
    void runsWaitForTheReceiversReplies_data();
    void runsWaitForTheReceiversReplies();
    void amRunWaitsForEachReply_data();
    void amRunWaitsForEachReply();
    void batchSendsTheSingleCommandsBytes();
    void batchStopsAtTheFirstFailure_data();
    void batchStopsAtTheFirstFailure();
    void batchNamesItsFileAsGiven();

private:
    // The input goes to the program's standard input in one piece, followed by its end. The
    // program can be replaced, which missingModulesAreTold uses to run a copy that stands alone.
    Run ctl(const QStringList &arguments, const QByteArray &input = {},
            const QString &program = QStringLiteral(TRELMO_CTL_PATH));
    // What the receiver got from a run of one command that ended well and said nothing on
    // standard error; otherwise how the run ended.
    QByteArray sentBy(SimReceiver &sim, const QStringList &arguments);
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);
    // trelmo-radio on the offscreen platform, in folder, with the test's environment.
    bool startPanel(QProcess &panel, const QStringList &arguments, const QString &folder);
    QByteArray readFile(const QString &name) const;

    // Held by pointer so that init can put a new folder in its place; the QTemporaryDir given up
    // removes its folder and all that a test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // What ctl and startPanel hand to their child processes. A test that needs another variable
    // inserts it here before the run, and init starts over from the system's environment, so the
    // change does not reach the next row.
    QProcessEnvironment m_environment;
};

// QtTest calls this before each test function and again before each of its data rows, so no row
// sees the files or variables of the one before.
void TestCtl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
    // The variable selects the settings folder, as settingsFolderChoices shows. If the tester's
    // own setting stayed, the runs would read the port and station files there instead of those in
    // the test's folder.
    m_environment.remove("TRELMO_SETTINGS_FOLDER");
}

// Starts the program, feeds it, waits for its end and collects its results. A failure to start or
// to end comes back as a Run with status -1 and empty outputs, so the caller's own comparison
// reports it.
Run TestCtl::ctl(const QStringList &arguments, const QByteArray &input, const QString &program)
{
    QProcess process;
    // Relative names on the command line, and the settings files when no other folder is chosen,
    // are then looked up in the test's folder.
    process.setWorkingDirectory(m_dir->path());
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    // Gives the program the end of its standard input once the bytes above are written. A batch
    // reading standard input would otherwise wait for its next line until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // The second wait lets the killed process really end before the QProcess is destroyed. Its
        // output is not collected, so a hanging program shows as status -1.
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit. A crash is turned into -1, so that it
    // cannot pass for one of the program's own statuses.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Failures come back as text in place of the bytes, because a QtTest check returns from its
// function without a value and cannot stand in one that returns something. The caller's QCOMPARE
// then shows the reason next to the bytes it expected.
QByteArray TestCtl::sentBy(SimReceiver &sim, const QStringList &arguments)
{
    const Run run = ctl(arguments);
    if (run.status != 0 || !run.err.isEmpty())
        return "status " + QByteArray::number(run.status) + ": " + run.err;
    // Waits for one whole command, up to 2 seconds. receivedBytes() holds all that the receiver
    // got since its start, so a receiver that already took commands would return those as well.
    if (!sim.waitForCommands(1, 2000))
        return "no command reached the receiver: " + sim.receivedBytes();
    return sim.receivedBytes();
}

// True means that the process runs, not that the panel has opened its port or caught its signals.
// Callers wait for the sign they need: the lock file in panelHoldingThePortIsNamed, the signal
// mask in userSettingsReachThePanelsFiles.
bool TestCtl::startPanel(QProcess &panel, const QStringList &arguments, const QString &folder)
{
    // A copy, so that the platform setting for the window does not get into later runs of ctl. The
    // offscreen platform lets the window come up where there is no display.
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    panel.setProcessEnvironment(environment);
    panel.setWorkingDirectory(folder);
    panel.start(QStringLiteral(TRELMO_RADIO_PATH), arguments);
    return panel.waitForStarted(10000);
}

// A QVERIFY that fails in here marks the test as failed but returns only from this helper; the
// calling test goes on with its next statement.
void TestCtl::writeFile(const QString &name, const QByteArray &bytes)
{
    QVERIFY(putFile(path(name), bytes));
}

QByteArray TestCtl::readFile(const QString &name) const
{
    return fileBytes(path(name));
}

void TestCtl::setSendsThePanelsBytes_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("caption");
    QTest::newRow("volume 62") << "volume"
                               << "62" << propertyBytes("volume", "62") << QByteArray(" 62 dB");
    // Names the property by its number in the table instead of its name. The bytes must be the
    // same as for the name.
    QTest::newRow("AM seek RSSI 100 by number")
        << QString::number(propertyNumber("am.seek-rssi")) << "60"
        << propertyBytes("am.seek-rssi", "60") << QByteArray(" 60 dBuV");
    // The character ':' follows '9' in ASCII, so ":0" is a tens digit of 10 and a ones digit of 0:
    // 10 * 10 + 0 = 100. That is how a value of 100 fits into two characters.
    QTest::newRow("FM mute rate 100")
        << "fm.mute-rate"
        << "100" << propertyBytes("fm.mute-rate", ":0") << QByteArray(" 100 dB/s");
    QTest::newRow("FM deemphasis 0")
        << "fm.deemphasis"
        << "0" << propertyBytes("fm.deemphasis", "0") << QByteArray(" 0");
    // The caption of a filter is its width and not the number given: 0 prints 6 kHz and 4 prints 1
    // kHz. The next row also shows that the case of a property name does not matter.
    QTest::newRow("AM filter 0") << "am.filter"
                                 << "0" << propertyBytes("am.filter", "0") << QByteArray("6 kHz");
    QTest::newRow("AM filter 4, any case")
        << "AM.Filter"
        << "4" << propertyBytes("am.filter", "4") << QByteArray("1 kHz");
    QTest::newRow("AM seek SNR at its lowest")
        << "am.seek-snr"
        << "1" << propertyBytes("am.seek-snr", "1") << QByteArray(" 1 dB");
}

void TestCtl::setSendsThePanelsBytes()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, caption);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    const Run run = ctl({"--port", sim.slavePath(), "set", property, value});
    // Standard error is compared before the status, so that a failed run shows its message in the
    // test log and not just a number.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, caption + "\n");
    QVERIFY(sim.waitForCommands(1, 2000));
    QCOMPARE(sim.receivedBytes(), bytes);
}

// Each row is a command line and a piece of the message it must cause. The port option is added by
// the test, in front of these arguments.
void TestCtl::setRefusesBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("told");
    QTest::newRow("unknown property")
        << QStringList{"set", "fm.volume", "3"} << QByteArray("there is no property \"fm.volume\"");
    QTest::newRow("number beyond the table")
        << QStringList{"set", QString::number(ReceiverProperties::Count), "3"}
        << "there is no property \"" + QByteArray::number(ReceiverProperties::Count) + '"';
    // The name looks like the markers of QString::arg. A message built by one arg() after another
    // could fill the %2 inside the name with the next text, so the expected text includes the
    // closing quote and semicolon to pin the name's end.
    QTest::newRow("a name that holds a place marker")
        << QStringList{"set", "fm.%2%3", "3"} << QByteArray("there is no property \"fm.%2%3\";");
    QTest::newRow("above the range") << QStringList{"set", "volume", "64"}
                                     << QByteArray("volume takes a whole number from 0 to 63");
    // A value beginning with a minus sign could be taken for an option. The expected message is
    // the one about the range, which shows that -1 was read as the value of fm.stereo.
    QTest::newRow("option-like value below the range")
        << QStringList{"set", "fm.stereo", "-1"}
        << QByteArray("fm.stereo takes a whole number from 0 to 80, not \"-1\"");
    QTest::newRow("unknown option after the command")
        << QStringList{"set", "volume", "3", "--bogus"} << QByteArray("Unknown option 'bogus'");
    // The two options name different folders, so neither wins and the command is refused before a
    // port is looked up.
    QTest::newRow("both settings folders")
        << QStringList{"--user-settings", "--settings-folder", ".", "set", "volume", "3"}
        << QByteArray("give either --settings-folder or --user-settings");
    QTest::newRow("below the AM mute rate")
        << QStringList{"set", "am.mute-rate", "3"}
        << QByteArray("am.mute-rate takes a whole number from 4 to 100");
    QTest::newRow("filter beyond its table")
        << QStringList{"set", "am.filter", "5"}
        << QByteArray("am.filter takes a whole number from 0 to 4");
    QTest::newRow("not a number") << QStringList{"set", "volume", "loud"}
                                  << QByteArray("not \"loud\"");
    QTest::newRow("value missing")
        << QStringList{"set", "volume"} << QByteArray("set takes a property and a value");
    QTest::newRow("no command") << QStringList{} << QByteArray("no command given");
    QTest::newRow("unknown command")
        << QStringList{"reset"} << QByteArray("there is no command \"reset\"");
    QTest::newRow("mistyped command")
        << QStringList{"tnue", "531"}
        << QByteArray("there is no command \"tnue\"; did you mean \"tune\"?\n");
    QTest::newRow("unknown option")
        << QStringList{"--baud", "9600", "ports"} << QByteArray("Unknown option 'baud'");
    QTest::newRow("band neither fm nor am")
        << QStringList{"program", "sw"} << QByteArray("the band \"sw\" is neither fm nor am");
}

// Nothing reaches the receiver when the command line is wrong.
void TestCtl::setRefusesBadUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, told);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    const Run run = ctl(QStringList{"--port", sim.slavePath()} + arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(told), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    // Expects the wait to fail. A good run spends the whole 200 ms here, and a byte that arrives
    // in that time fails the row.
    QVERIFY(!sim.waitForBytes(1, 200));
}

// Without --port, the port is taken from COM.ini in the working directory. The run must read that
// file without rewriting it, and a set must not create a station file as a side effect.
void TestCtl::portComesFromThePortFile()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    QVERIFY(putPortFile(m_dir->path(), sim.slavePath()));
    // Taken before the run, to compare the port file byte for byte afterwards.
    const QByteArray portFile = readFile("COM.ini");
    QCOMPARE(sentBy(sim, {"set", "volume", "62"}), propertyBytes("volume", "62"));
    QCOMPARE(readFile("COM.ini"), portFile);
    QVERIFY(!QFile::exists(path("Trelmofreq.ini")));
}

// The panel's first port, COM1:, is most likely a serial port built into the computer: with
// no port named, nothing is opened and the user is told where the port is looked for.
void TestCtl::noPortNamedOpensNothing()
{
    // Status 2 and not 3: the run ends for want of a port name, before any attempt to open one.
    // Three ways to have no name follow: no port file, a port file with an empty first line, and a
    // --port that holds just a colon.
    const Run run = ctl({"set", "volume", "62"});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith("trelmo-ctl: no port was given with --port, and the port file " +
                                path("COM.ini").toLocal8Bit() +
                                " names none: there is no such file.\n"),
             run.err.constData());
    // "COM Interface Error" heads the message of a port that failed to open, as in
    // missingPortGivesStatusThree. Its absence shows that no port was tried.
    QVERIFY2(!run.err.contains("COM Interface Error"), run.err.constData());

    writeFile("COM.ini", "\r\n");
    const Run empty = ctl({"tune", "531"});
    QCOMPARE(empty.status, 2);
    QVERIFY2(empty.err.contains("names none: its first line names no port."),
             empty.err.constData());

    // The fault lies with the option here, so the message names --port and does not send the user
    // to the port file.
    const Run colon = ctl({"--port", ":", "tune", "531"});
    QCOMPARE(colon.status, 2);
    QVERIFY2(colon.err.startsWith("trelmo-ctl: --port names no port"), colon.err.constData());
}

void TestCtl::settingsFolderChoices_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("variable");
    // Where the settings files are, below the test's folder.
    QTest::addColumn<QString>("folder");
    QTest::newRow("--settings-folder")
        << QStringList{"--settings-folder", "radio"} << QString() << "radio";
    // The test points XDG_CONFIG_HOME at its folder "config", so the user's settings are expected
    // in config/trelmo-radio below the test's folder.
    QTest::newRow("--user-settings")
        << QStringList{"--user-settings"} << QString() << "config/trelmo-radio";
    QTest::newRow("the environment names it") << QStringList{} << "radio"
                                              << "radio";
    // The folder "elsewhere" is not created. If the variable won over the option, neither the port
    // nor the station would be found.
    QTest::newRow("an option before the environment")
        << QStringList{"--settings-folder", "radio"} << "elsewhere"
        << "radio";
}

// The port file and the station file both come from the folder chosen, whatever the working
// directory holds.
void TestCtl::settingsFolderChoices()
{
    QFETCH(QStringList, options);
    QFETCH(QString, variable);
    QFETCH(QString, folder);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    QVERIFY(QDir(m_dir->path()).mkpath(folder));
    QVERIFY(putPortFile(path(folder), sim.slavePath()));
    writeFile(folder + "/Trelmofreq.ini", stationFile({"98500", "Jazz"}));
    // A decoy in the working directory. A run that ignored the chosen folder would export this
    // slot, and the check for 98500 and Jazz would fail.
    writeFile("Trelmofreq.ini", stationFile({"1", "not this one"}));
    m_environment.insert("XDG_CONFIG_HOME", path("config"));
    if (!variable.isEmpty())
        m_environment.insert("TRELMO_SETTINGS_FOLDER", path(variable));

    const Run exported = ctl(options + QStringList{"stations", "export", "-"});
    QCOMPARE(exported.status, 0);
    // The line ends on both sides pin the whole CSV row, so that it cannot match a part of a
    // longer one.
    QVERIFY2(exported.out.contains("\r\nFM,1,98500,Jazz\r\n"), exported.out.constData());
    QCOMPARE(sentBy(sim, options + QStringList{"set", "volume", "40"}),
             propertyBytes("volume", "40"));
}

// The panel started as the menu starts it writes its files into the user's configuration
// folder; trelmo-ctl with --user-settings, run from anywhere, reads and changes those files.
void TestCtl::userSettingsReachThePanelsFiles()
{
    SKIP_WITHOUT_POSIX_CODE("stop signals");
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    const QString folder = path("config/trelmo-radio");
    QVERIFY(QDir().mkpath(folder));
    // The panel's home is moved into the test's folder along with its configuration folder, so
    // that the tester's own home is not used. The folder "menu" stands for the directory the menu
    // starts it in.
    QVERIFY(QDir().mkpath(path("home")));
    QVERIFY(QDir().mkpath(path("menu")));
    QVERIFY(putPortFile(folder, sim.slavePath()));
    // Written by hand with LF line ends; the panel writes it back in its own form at exit.
    writeFile("config/trelmo-radio/Trelmofreq.ini",
              stationFile({"98500", "Jazz"}).replace("\r\n", "\n"));
    m_environment.insert("XDG_CONFIG_HOME", path("config"));
    m_environment.insert("HOME", path("home"));

    QProcess panel;
    QVERIFY(startPanel(panel, {"--user-settings"}, path("menu")));
    // A check that fails returns from the test at once; the guard then still ends the panel. After
    // the regular exit further down, kill() finds no running process and does nothing.
    const auto killLeftOver = qScopeGuard([&panel] {
        panel.kill();
        panel.waitForFinished();
    });
    // Once it catches SIGTERM (bit 15 of SigCgt), a stop signal closes it as its close box does.
    const QString status = QStringLiteral("/proc/%1/status").arg(panel.processId());
    AWAIT_VERIFY_WITH_TIMEOUT(
        [&] {
            // Opened anew at each poll, since the text is a snapshot of the moment it is read. The
            // mask has 16 hexadecimal digits with signal 1 at the lowest bit, so signal 15 is
            // found by shifting 14 places: 0000000000004000 gives 1. If the file cannot be opened,
            // the text is empty, indexOf gives -1 and the poll goes on.
            QFile file(status);
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : "";
            const qsizetype at = text.indexOf("SigCgt:");
            return at >= 0 &&
                   (text.mid(at + 7).trimmed().left(16).toULongLong(nullptr, 16) >> 14 & 1) == 1;
        }(),
        20000);
    ::kill(pid_t(panel.processId()), SIGTERM);
    // The panel must be gone before the runs below: it holds the port that the set command opens,
    // and it writes the station file at its exit.
    QVERIFY(panel.waitForFinished(20000));
    QCOMPARE(panel.exitCode(), 0);
    // The line ends have turned from LF into CR LF, which proves that the panel read and wrote
    // this very file. The next check shows that it left nothing in the directory it was started
    // in.
    QCOMPARE(readFile("config/trelmo-radio/Trelmofreq.ini"), stationFile({"98500", "Jazz"}));
    QCOMPARE(QDir(path("menu")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), {});

    const Run exported = ctl({"--user-settings", "stations", "export", "-"});
    QCOMPARE(exported.status, 0);
    QVERIFY2(exported.out.contains("\r\nFM,1,98500,Jazz\r\n"), exported.out.constData());
    QCOMPARE(sentBy(sim, {"--user-settings", "set", "volume", "40"}),
             propertyBytes("volume", "40"));
    // Names FM slot 2 alone. Slot 1 must survive, so the file ends up with both stations.
    writeFile("edit.csv", "band,slot,frequency,name\r\nFM,2,101700,Klassik\r\n");
    const Run imported = ctl({"stations", "import", path("edit.csv"), "--user-settings"});
    QCOMPARE(imported.status, 0);
    QCOMPARE(readFile("config/trelmo-radio/Trelmofreq.ini"),
             stationFile({"98500", "Jazz", "101700", "Klassik"}));
    // The runs above had the test's folder as their working directory; no station file may appear
    // there when the user's settings are chosen.
    QVERIFY(!QFile::exists(path("Trelmofreq.ini")));
}

// The text goes out between the letter f and a CR just as typed, with no trimming and no check
// that it is a number. An empty text still sends the letter and the CR.
void TestCtl::tuneSendsTheTextUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("AM 531") << "531" << QByteArray("f531\r");
    QTest::newRow("blank in front and a unit") << " 531 kHz" << QByteArray("f 531 kHz\r");
    QTest::newRow("empty") << "" << QByteArray("f\r");
    // The accented letter must leave as the single byte 0xE9, and not as the two bytes C3 A9 it
    // has in UTF-8.
    QTest::newRow("above 127") << QString::fromUtf8("87.5 M\u00e9") << QByteArray("f87.5 M\xe9\r");
}

void TestCtl::tuneSendsTheTextUnchanged()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    // The "--" ends the options, so whatever text a row holds is read as the frequency and not as
    // an option.
    const Run run = ctl({"--port", sim.slavePath(), "tune", "--", text});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QVERIFY(sim.waitForCommands(1, 2000));
    QCOMPARE(sim.receivedBytes(), bytes);
}

void TestCtl::tuneRefusesTextThatIsNotUtf8_data()
{
    QTest::addColumn<bool>("inBatch");
    QTest::newRow("on the command line") << false;
    QTest::newRow("on a batch line") << true;
}

// A byte that is no UTF-8 would go out as '?': the text is refused, nothing is sent.
void TestCtl::tuneRefusesTextThatIsNotUtf8()
{
    QFETCH(bool, inBatch);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\xff5" would be one escape with the value 0xff5. The byte 0xFF does not occur in valid
    // UTF-8.
    const QByteArray text = "98\xff"
                            "5";
    Run run;
    if (inBatch) {
        run = ctl({"--port", sim.slavePath(), "batch"}, "tune " + text + "\n");
    } else {
        // Arguments of QProcess are text: the shell hands the byte on as it is.
        writeFile("frequency", text);
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        // The program's path becomes $0 and the port $1 of the shell's command, so neither needs
        // quoting inside it. exec puts trelmo-ctl in the shell's place, and the exit code read
        // below is its own.
        process.start("sh", {"-c", "exec \"$0\" --port \"$1\" tune \"$(cat frequency)\"",
                             QStringLiteral(TRELMO_CTL_PATH), sim.slavePath()});
        QVERIFY(process.waitForFinished(60000));
        run.status = process.exitCode();
        run.err = process.readAllStandardError();
    }
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("not valid UTF-8; nothing was sent"), run.err.constData());
    // The next command is the first the receiver gets.
    QCOMPARE(ctl({"--port", sim.slavePath(), "tune", "1"}).status, 0);
    // receivedBytes() starts from the beginning, so a byte of the refused text would stand in
    // front of f1 and fail the comparison.
    QVERIFY(sim.waitForCommands(1, 2000));
    QCOMPARE(sim.receivedBytes(), QByteArray("f1\r"));
}

void TestCtl::programSendsTheMemoryRun_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QByteArray>("stations");
    QTest::addColumn<QByteArray>("bytes");
    // What stderr says of the texts passed over.
    QTest::addColumn<QByteArray>("told");
    // FM memory 1 has a name, which an FM run does not send. FM memory 2 and AM memory 2 lie
    // exactly on the thresholds of 64000 and 149 kHz, and a frequency has to be above them to be
    // sent. The others cover a unit behind the number, a name with a byte above 127 and a decimal
    // comma.
    QList<QByteArray> lines(80);
    lines[fmLine(0)] = "98500";
    lines[fmLine(0) + 1] = "never sent";
    lines[fmLine(1)] = "64000";
    lines[fmLine(4)] = "101700 kHz";
    lines[amLine(1)] = "149";
    lines[amLine(4)] = "531";
    lines[amLine(4) + 1] = "Rx \xe9";
    lines[amLine(9)] = "153,5";
    const QByteArray file = stationFile(lines);
    const QByteArray how = " kHz. Write the frequency in kHz, with a period before any "
                           "decimals.\n";
    // An FM slot is the letter n with the memory number and then the frequency, each closed by CR;
    // the text "101700 kHz" goes out with its unit. Memory 2 costs a message on standard error but
    // does not stop the run or change its status.
    QTest::newRow("FM") << "fm" << file << QByteArray("n1\r98500\rn5\r101700 kHz\r")
                        << "trelmo-ctl: The FM memory 2 was passed over: a memory takes a "
                           "frequency in kHz above 64000 kHz, and \"64000\" reads as 64000" +
                               how;
    // An AM slot has a third line, the name. Memory 10 has none and sends a bare CR in its place,
    // hence the two CRs at the end. The band is given in capitals, which is accepted too.
    QTest::newRow("AM, empty name, memory 10")
        << "AM" << file << QByteArray("m5\r531\rRx \xe9\rm10\r153,5\r\r")
        << "trelmo-ctl: The AM memory 2 was passed over: a memory takes a frequency in kHz "
           "above 149 kHz, and \"149\" reads as 149" +
               how;
    QTest::newRow("nothing above the threshold")
        << "fm" << stationFile({}) << QByteArray() << QByteArray();
    // Typed in MHz, 87.5 reads as 87.5 kHz, far below 64000. Both memories are passed over and
    // named in one message, and nothing is sent.
    QList<QByteArray> inMegahertz(80);
    inMegahertz[fmLine(2)] = "87.5";
    inMegahertz[fmLine(3)] = "98.1";
    QTest::newRow("FM typed in MHz")
        << "fm" << stationFile(inMegahertz) << QByteArray()
        << "trelmo-ctl: The FM memories 3 and 4 were passed over: a memory takes a frequency in "
           "kHz above 64000 kHz, and \"87.5\" reads as 87.5 kHz, \"98.1\" reads as 98.1" +
               how;
}

void TestCtl::programSendsTheMemoryRun()
{
    QFETCH(QString, band);
    QFETCH(QByteArray, stations);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, told);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    writeFile("stations.ini", stations);
    const Run run = ctl({"--port", sim.slavePath(), "program", band, "--stations", "stations.ini"});
    // Compared whole, not searched for a part, so that an extra message would show. The status
    // stays 0, since slots passed over are no failure.
    QCOMPARE(run.err, told);
    QCOMPARE(run.status, 0);
    // Not a terminal: nothing but the bytes on the line.
    QCOMPARE(run.out, QByteArray());
    // For the rows that send nothing this asks for 0 bytes, and the comparison with an empty array
    // does the work.
    QVERIFY(sim.waitForBytes(int(bytes.size()), 2000));
    QCOMPARE(sim.receivedBytes(), bytes);
    QCOMPARE(readFile("stations.ini"), stations);
}

// Standard output on a pseudo-terminal, as in a terminal window.
void TestCtl::programShowsProgressOnlyOnATerminal()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    QList<QByteArray> lines(80);
    lines[fmLine(0)] = "98500";
    lines[fmLine(4)] = "101700";
    writeFile("Trelmofreq.ini", stationFile(lines));
    PseudoTerminal terminal;
    QVERIFY(terminal.isOpen());
    // Encoded here, before the process is started. The function below runs in the child between
    // fork and exec, where memory should not be allocated, so it uses ready bytes and plain system
    // calls.
    const QByteArray device = QFile::encodeName(terminal.slavePath());
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Runs after QProcess has set up its pipes, so dup2 replaces just standard output. O_NOCTTY
    // keeps the device from becoming the controlling terminal of the child. If the open fails,
    // standard output stays a pipe, nothing reaches the terminal and the comparison below fails.
    process.setChildProcessModifier([device] {
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0)
            ::dup2(fd, STDOUT_FILENO);
    });
    process.start(QStringLiteral(TRELMO_CTL_PATH), {"--port", sim.slavePath(), "program", "fm"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // Each step begins with a CR and so overwrites the one before; the line feed comes once, at
    // the end. The first number counts the slots that are sent, and the one in brackets is the
    // memory, so memory 5 is slot 2 of 2.
    const QByteArray expected = "\rFM memories: slot 1 of 2 (memory 1)"
                                "\rFM memories: slot 2 of 2 (memory 5)\n";
    QCOMPARE(terminal.receive(expected.size(), 2000), expected);
    QCOMPARE(sim.receivedBytes(), QByteArray("n1\r98500\rn5\r101700\r"));
}

// A command of one reply and one of a whole memory run. The bytes of the last row come from the
// station file that the test writes; the other two commands do not use it.
void TestCtl::silentReceiverGivesStatusOne_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("set") << QStringList{"set", "fm.mono", "31"} << propertyBytes("fm.mono", "31");
    QTest::newRow("tune") << QStringList{"tune", "531"} << QByteArray("f531\r");
    QTest::newRow("program am") << QStringList{"program", "am"} << QByteArray("m1\r531\rRx\r");
}

// Every byte still goes out, as from the panel.
void TestCtl::silentReceiverGivesStatusOne()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, bytes);
    SimReceiver::Options silent;
    // The receiver takes the bytes but does not reply, so the program has to run into its time-out
    // of 300 ms and go on without the answer.
    silent.silent = true;
    SimReceiver sim(silent);
    QVERIFY(simStarted(sim));
    writeFile("Trelmofreq.ini", stationFileWith(Band::AM, {1}, "531", "Rx"));
    const Run run = ctl(QStringList{"--port", sim.slavePath()} + command);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("the receiver did not answer within 300 ms"), run.err.constData());
    QVERIFY(sim.waitForBytes(int(bytes.size()), 2000));
    QCOMPARE(sim.receivedBytes(), bytes);
}

// The receiver counts a memory slot as one command, though it consists of several lines. Gone
// after 2 commands, it leaves memories 3 to 8 in the first row. In the second, memories 2 and 11
// are written and 20 is not, told in the singular.
void TestCtl::vanishingReceiverGivesStatusFour_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QList<int>>("memories");
    QTest::addColumn<int>("commandsBefore");
    QTest::addColumn<QByteArray>("notWritten");
    QTest::newRow("FM, gone after 2 of 8 slots")
        << "fm" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 2
        << QByteArray("FM memories 3, 4, 5, 6, 7, 8 were not written");
    QTest::newRow("AM, gone before the last of 3 slots")
        << "am" << QList<int>{2, 11, 20} << 2 << QByteArray("AM memory 20 was not written");
}

// The receiver's adapter goes away during a memory run: the lost port and the memories not
// written are told, with a status of their own, not as a receiver that did not answer.
void TestCtl::vanishingReceiverGivesStatusFour()
{
    QFETCH(QString, band);
    QFETCH(QList<int>, memories);
    QFETCH(int, commandsBefore);
    QFETCH(QByteArray, notWritten);
    SimReceiver::Options vanishing;
    vanishing.vanishAfterCommands = commandsBefore;
    SimReceiver sim(vanishing);
    QVERIFY(simStarted(sim));
    writeFile("Trelmofreq.ini", band == "fm" ? stationFileWith(Band::FM, memories, "98500", "Name")
                                             : stationFileWith(Band::AM, memories, "1008", "Name"));
    const Run run = ctl({"--port", sim.slavePath(), "program", band});
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains("the serial port " + sim.slavePath().toLocal8Bit() +
                              " went away before the command was over"),
             run.err.constData());
    QVERIFY2(run.err.contains(notWritten), run.err.constData());
    // Those words belong to the message about a silent receiver, where all bytes did go out. They
    // would be wrong for a port that was lost halfway.
    QVERIFY2(!run.err.contains("every byte was sent"), run.err.constData());
    QCOMPARE(sim.commands().size(), commandsBefore);
}

// The port goes with the slider change: the failure is told, and no caption is printed as
// if the change had been made.
void TestCtl::vanishingReceiverPrintsNoCaption()
{
    // The set is the one command after which the port goes, and the reply would be due 50 ms
    // later. The program must therefore print its caption after the outcome is known, not when the
    // bytes are written.
    SimReceiver::Options vanishing;
    vanishing.vanishAfterCommands = 1;
    vanishing.replyDelayMs = 50;
    SimReceiver sim(vanishing);
    QVERIFY(simStarted(sim));

    const Run run = ctl({"--port", sim.slavePath(), "set", "volume", "61"});

    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains("went away before the command was over"), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

// A port that does not exist gives 3, apart from the 2 of a wrong command line. The message begins
// with a title and an empty line and quotes the path as it was given.
void TestCtl::missingPortGivesStatusThree()
{
    const Run run = ctl({"--port", path("no-such-receiver"), "set", "volume", "1"});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.startsWith("COM Interface Error\n\nThere is no serial port \"" +
                                path("no-such-receiver").toLocal8Bit() + "\""),
             run.err.constData());
}

// The panel holds the port; trelmo-ctl is told so and sends nothing.
void TestCtl::portInUseIsTold()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    SerialPortLibrary panel;
    // The test itself plays the other program, so the name and process number expected below are
    // those of this test program. OPENCOM gives a value other than 0 when the port is open.
    QVERIFY(panel.OPENCOM(SerialLibrary::connectString(sim.slavePath()).toLocal8Bit()) != 0);
    const Run run = ctl({"--port", sim.slavePath(), "tune", "531"});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(QStringLiteral("is in use by %1 (process %2)")
                                  .arg(QCoreApplication::applicationName())
                                  .arg(QCoreApplication::applicationPid())
                                  .toUtf8()),
             run.err.constData());
    QVERIFY(!sim.waitForBytes(1, 200));
    // With the port given back, the same command goes through. The receiver then holds f531 once,
    // which also shows that the refused run sent nothing.
    panel.CLOSECOM();

    QCOMPARE(sentBy(sim, {"--port", sim.slavePath(), "tune", "531"}), QByteArray("f531\r"));
}

// The window holds the port: trelmo-ctl names it and its process, and how to free the port.
void TestCtl::panelHoldingThePortIsNamed()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    QVERIFY(putPortFile(m_dir->path(), sim.slavePath()));
    QProcess panel;
    QVERIFY(startPanel(panel, {}, m_dir->path()));
    // The lock file is named after the device without "/dev/", with its slashes turned into
    // underscores: /dev/pts/5 gives LCK..pts_5.
    const QString lockFile = "/var/lock/LCK.." + sim.slavePath().mid(5).replace('/', '_');
    // The panel has taken the port once its lock file is there. Without this wait trelmo-ctl could
    // be first to open the port, and the run would succeed.
    AWAIT_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile), 20000);

    const Run run = ctl({"--port", sim.slavePath(), "tune", "531"});
    // Read while the panel runs, because processId() gives 0 after the process has ended. The
    // panel is stopped before the results are checked, so that a failing check does not leave it
    // behind.
    const QByteArray pid = QByteArray::number(panel.processId());
    panel.terminate();
    QVERIFY(panel.waitForFinished(20000));
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains("is in use by trelmo-radio (process " + pid + ")"),
             run.err.constData());
    // The message offers the command that frees the port. As the holder is known to be the panel,
    // another program that may sit on serial ports, brltty, must not be brought up.
    QVERIFY2(run.err.contains("kill " + pid), run.err.constData());
    QVERIFY2(!run.err.contains("brltty"), run.err.constData());
    QVERIFY(!sim.waitForBytes(1, 200));
}

// Qt Network and Qt D-Bus, and the libraries under them, are trelmo-ctl's modules, loaded by
// the runs that need them: a command on a port of this computer that is free maps neither.
void TestCtl::ownPortLoadsNoNetworkAndNoBus()
{
    // Silent, so that the run waits out each reply's time-out while its map is read.
    SimReceiver::Options silent;
    // Without this the receiver would answer and the process could be gone before its map is
    // opened.
    silent.silent = true;
    SimReceiver sim(silent);
    QVERIFY(simStarted(sim));
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(TRELMO_CTL_PATH),
                  {"--port", sim.slavePath(), "set", "volume", "3"});
    QVERIFY(process.waitForStarted(10000));
    // The port is open and the command under way.
    QVERIFY(sim.waitForBytes(1, 10000));
    // Lists the files mapped into the process, libraries among them. It has to be read while the
    // process lives, so the wait for the first byte comes before it and the wait for the end after
    // it.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Proves that the map was really read. An empty text would satisfy all the checks below, since
    // it contains none of the libraries.
    QVERIFY2(mapped.contains("libQt6Core"), mapped.constData());
    for (const char *library : {"libQt6Network", "libQt6DBus", "libdbus-1", "libssl", "libgssapi",
                                "trelmo-network", "trelmo-ctl-bus"})
        QVERIFY2(!mapped.contains(library), library);
    QVERIFY(process.waitForFinished(10000));
    // The silent receiver makes the run end with status 1, which shows that it got as far as
    // waiting for a reply and did not fail earlier.
    QCOMPARE(process.exitCode(), 1);
}

// An installation that lacks trelmo-ctl's modules (trelmo-ctl copied alone) still drives a
// port of this computer, and where a run needs a module it says which part is missing and to
// reinstall.
void TestCtl::missingModulesAreTold()
{
    // The program is copied into a folder of its own, with none of its modules around it.
    // QFile::copy keeps the permissions, so the copy can be executed.
    QVERIFY(QDir(m_dir->path()).mkdir("bin"));
    const QString alone = path("bin/trelmo-ctl");
    QVERIFY(QFile::copy(QStringLiteral(TRELMO_CTL_PATH), alone));
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    Run run = ctl({"--port", sim.slavePath(), "set", "volume", "3"}, {}, alone);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(sim.waitForCommands(1, 2000));

    // Nobody listens on port 1 of this computer: only the missing module keeps it from trying.
    run = ctl({"--direct", "--port", "rfc2217://127.0.0.1:1", "set", "volume", "3"}, {}, alone);
    // Status 3, as for other ports that could not be opened. The text tells the user what to do,
    // and the module's name is in it as well.
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains("the network support of this installation is missing or damaged."
                              "\nReinstall the trelmo-radio package."),
             run.err.constData());
    QVERIFY2(run.err.contains("trelmo-network"), run.err.constData());

    // A port in use is looked for on the session bus, through the bus module.
    SerialPortLibrary holder;
    // The port has to be in use for the bus to matter: the run finds it taken and then looks for a
    // panel that would act for it.
    QVERIFY(holder.OPENCOM(SerialLibrary::connectString(sim.slavePath()).toLocal8Bit()) != 0);
    // Points at a socket that does not exist in the test's folder, so that the tester's own
    // session bus, and a panel that may run there, stay out of the test.
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("no-bus"));
    run = ctl({"--port", sim.slavePath(), "tune", "531"}, {}, alone);
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains("trelmo-ctl could not reach a panel that holds it: trelmo-ctl's "
                              "session bus support of this installation is missing or damaged; "
                              "reinstall the trelmo-radio package"),
             run.err.constData());
    // Just the first run's command has arrived; the two later runs sent nothing.
    QCOMPARE(sim.commands().size(), 1);
}

void TestCtl::helpAndVersion()
{
    const Run help = ctl({"--help"});
    QCOMPARE(help.status, 0);
    // Command forms, options, the environment variable and the network address forms that the help
    // has to mention. The name of a missing one is used as the failure message.
    for (const char *command : {"set PROPERTY VALUE",
                                "tune TEXT",
                                "program fm|am",
                                "stations export",
                                "stations import",
                                "ports",
                                "batch [FILE]",
                                "--port",
                                "--stations",
                                "--replace-unmappable",
                                "--as-typed",
                                "--settings-folder",
                                "--user-settings",
                                "TRELMO_SETTINGS_FOLDER",
                                "--keep-going",
                                "--direct",
                                "rfc2217://HOST:PORT",
                                "socket://HOST:PORT",
                                "?tls",
                                "?ca=FILE"})
        QVERIFY2(help.out.contains(command), command);
    const Run version = ctl({"--version"});
    QCOMPARE(version.status, 0);
    // The first line has to match completely, program name and version joined from two string
    // literals at compile time. Of the second line just the beginning is fixed.
    const QList<QByteArray> lines = version.out.split('\n');
    QCOMPARE(lines.value(0), QByteArray("trelmo-ctl " TRELMO_VERSION));
    QVERIFY2(lines.value(1).startsWith("Copyright (C) "), version.out.constData());
}

// Every kind of text the station file holds comes back byte for byte.
void TestCtl::csvRoundTrip()
{
    // The lines are picked to strain the CSV form: commas, double quotes, blanks at the ends, a
    // name without a frequency, bytes above 127, NUL and tab, and texts that a spreadsheet would
    // calculate.
    QList<QByteArray> lines(80);
    lines[fmLine(0)] = "98500";
    lines[fmLine(0) + 1] = "Radio, with comma";
    lines[fmLine(1)] = " 101700 kHz ";
    lines[fmLine(1) + 1] = "say \"hi\"";
    lines[fmLine(2) + 1] = "\"quoted\"";
    lines[amLine(0)] = "531";
    // The bytes 0x81 and 0x9D have no character in Windows-1252. They are carried as U+0081 and
    // U+009D, which the export writes as C2 81 and C2 9D, so they can come back on import; 0x80 is
    // the euro sign.
    lines[amLine(0) + 1] = "Caf\xe9 \x80 \xff \x81 \x9d";
    // The length is given because a constructor without it would stop at the first NUL. The text
    // itself has 9 bytes (3 + 1 + 3 + 1 + 1), so the tenth is the literal's closing NUL and the
    // name ends in a NUL too.
    lines[amLine(1) + 1] = QByteArray("nul\0tab\t;", 10);
    lines[amLine(17) + 1] = "'Tis";
    lines[amLine(18)] = "-9";
    lines[amLine(18) + 1] = "'@home";
    lines[amLine(19)] = "1602";
    lines[amLine(19) + 1] = "=1+1";
    const QByteArray original = stationFile(lines);
    writeFile("Trelmofreq.ini", original);

    const Run exported = ctl({"stations", "export", "stations.csv"});
    QCOMPARE(exported.err, QByteArray());
    QCOMPARE(exported.status, 0);
    const QByteArray csv = readFile("stations.csv");
    QVERIFY(
        csv.startsWith("band,slot,frequency,name\r\nFM,1,98500,\"Radio, with comma\"\r\n"
                       "FM,2,\" 101700 kHz \",\"say \"\"hi\"\"\"\r\nFM,3,,\"\"\"quoted\"\"\"\r\n"));
    QVERIFY(csv.contains("\r\nAM,1,531,Caf\xc3\xa9 \xe2\x82\xac \xc3\xbf \xc2\x81 \xc2\x9d\r\n"));
    // What a spreadsheet would take for a formula, or whose apostrophe it would drop as the
    // mark of a text, goes out behind an apostrophe.
    QVERIFY(csv.endsWith("\r\nAM,18,,''Tis\r\nAM,19,'-9,''@home\r\nAM,20,1602,'=1+1\r\n"));
    // One line end for the header and one for each of the 40 slots: empty slots are exported as
    // well, and neither a NUL nor a tab breaks a row.
    QCOMPARE(csv.count("\r\n"), 41);

    // The station file is emptied first, so that what the comparison below finds can come only
    // from the CSV.
    writeFile("Trelmofreq.ini", stationFile({}));
    const Run imported = ctl({"stations", "import", "stations.csv"});
    QCOMPARE(imported.err, QByteArray());
    QCOMPARE(imported.status, 0);
    QCOMPARE(readFile("Trelmofreq.ini"), original);

    const Run toStdout = ctl({"stations", "export", "-"});
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, csv);

    // With --as-typed the guarding apostrophes are left out, so -9 and =1+1 stand in the CSV as
    // they are in the station file. The name 'Tis keeps the one apostrophe that is its own.
    const Run asTyped = ctl({"stations", "export", "-", "--as-typed"});
    QCOMPARE(asTyped.status, 0);
    QVERIFY(asTyped.out.endsWith("\r\nAM,18,,'Tis\r\nAM,19,-9,'@home\r\nAM,20,1602,=1+1\r\n"));
}

void TestCtl::importKeepsUnnamedSlots()
{
    QList<QByteArray> lines(80);
    lines[fmLine(0)] = "98500";
    lines[fmLine(0) + 1] = "old one";
    lines[amLine(2)] = "999";
    lines[amLine(2) + 1] = "kept";
    writeFile("stations.ini", stationFile(lines));
    // The byte-order mark is a literal of its own because the B that follows it is a hexadecimal
    // digit and would be drawn into the last escape. The header has capitals, another column order
    // and LF line ends, and an empty line stands between the rows.
    writeFile("edit.csv", "\xef\xbb\xbf"
                          "Band,Slot,Name,Frequency\n"
                          "fm,1,\"new, one\",99000\n"
                          "\n"
                          "AM,20,\xc3\xa9t\xc3\xa9,1602\n");
    const Run run = ctl({"stations", "import", "edit.csv", "--stations", "stations.ini"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The same list with the named slots changed is the file expected. AM slot 3, which the CSV
    // does not mention, keeps its old lines, and the UTF-8 letters of slot 20 become one byte
    // each.
    lines[fmLine(0)] = "99000";
    lines[fmLine(0) + 1] = "new, one";
    lines[amLine(19)] = "1602";
    lines[amLine(19) + 1] = "\xe9t\xe9";
    QCOMPARE(readFile("stations.ini"), stationFile(lines));
}

void TestCtl::importRefusalLeavesTheStationFile_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("told");
    const QByteArray header = "band,slot,frequency,name\r\n";
    QTest::newRow("slot 0") << header + "FM,1,98500,a\r\nFM,0,1,b\r\n"
                            << QByteArray("line 3: the slot \"0\" is not a number from 1 to 20");
    QTest::newRow("slot 21") << header + "AM,21,1,b\r\n"
                             << QByteArray("line 2: the slot \"21\" is not a number from 1 to 20");
    QTest::newRow("slot not a number") << header + "AM,x,1,b\r\n"
                                       << QByteArray("line 2: the slot \"x\"");
    QTest::newRow("slot of a place marker")
        << header + "AM,%2,1,b\r\n"
        << QByteArray("line 2: the slot \"%2\" is not a number from 1 to 20");
    QTest::newRow("band SW") << header + "SW,1,6000,b\r\n"
                             << QByteArray("line 2: the band \"SW\" is neither FM nor AM");
    QTest::newRow("duplicate slot")
        << header + "FM,4,98500,a\r\nAM,4,531,b\r\nfm,4,99000,c\r\n"
        << QByteArray("line 4: FM slot 4 is named a second time (first on line 2)");
    // Quoting makes a line break legal in CSV, but the station file keeps one text per line, and a
    // break would shift all the lines after it. The message gives the line on which the row
    // begins.
    QTest::newRow("line break in a name") << header + "FM,1,98500,\"two\r\nlines\"\r\n"
                                          << QByteArray("line 2: the name holds a line break");
    QTest::newRow("line feed in a frequency")
        << header + "FM,1,\"98\n500\",a\r\n"
        << QByteArray("line 2: the frequency holds a line break");
    QTest::newRow("character beyond the code page")
        << header + "AM,1,531,Radio \xe2\x9c\x93\r\n"
        << QByteArray("line 2: the name holds \"\xe2\x9c\x93\" (U+2713), which the station file "
                      "(Windows-1252) cannot hold");
    // This character takes two units in UTF-16 but must be reported as one, by its full code
    // U+1F4FB.
    QTest::newRow("emoji beyond the code page")
        << header + "AM,1,531,\xf0\x9f\x93\xbb\r\n"
        << QByteArray("line 2: the name holds \"\xf0\x9f\x93\xbb\" (U+1F4FB)");
    // With the mark the file claims to be UTF-8, so it is not read as Windows-1252 instead, as a
    // file without a mark may be.
    QTest::newRow("not UTF-8 behind a byte-order mark")
        << "\xef\xbb\xbf" + header + "AM,1,531,Caf\xe9\r\n"
        << QByteArray("line 2: not UTF-8 text, though the file begins with UTF-8's byte-order "
                      "mark");
    // One name typed on Windows into a UTF-8 file: read as Windows-1252, the UTF-8 names
    // would all change.
    QTest::newRow("a Windows-1252 byte among UTF-8 names")
        << header + "FM,1,98500,M\xc3\xbchle\r\nFM,2,99000,\xe9t\xe9\r\n"
        << QByteArray("line 3: not UTF-8 text, though line 2 is");
    QTest::newRow("UTF-8 after a Windows-1252 byte")
        << header + "FM,1,98500,Caf\xe9\r\nFM,2,99000,x\r\n\r\nFM,3,99100,M\xc3\xbchle\r\n"
        << QByteArray("line 2: not UTF-8 text, though line 5 is");
    // Five characters of two bytes each, low byte first. The length of 10 is given because the
    // text is full of NULs.
    QTest::newRow("UTF-16 without its mark")
        << QByteArray("b\0a\0n\0d\0,\0", 10)
        << QByteArray("line 1: the file is UTF-16 text without a byte-order mark");
    QTest::newRow("unclosed quote") << header + "FM,1,\"98500,a\r\n"
                                    << QByteArray("line 2: a quoted field that is never closed");
    QTest::newRow("quote inside a plain field")
        << header + "FM,1,98\"500,a\r\n"
        << QByteArray("line 2: a double quote inside a field that does not begin with one");
    QTest::newRow("text after a closing quote")
        << header + "FM,1,\"98\"500,a\r\n"
        << QByteArray("line 2: text after the closing double quote");
    // The first line is taken for the header whatever it holds, so a file that begins with a slot
    // is refused at its first field.
    QTest::newRow("no header") << QByteArray("FM,1,98500,a\r\n")
                               << QByteArray("line 1: the header names the column \"FM\"");
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray(
                                       "line 1: the header band,slot,frequency,name is missing");
    QTest::newRow("column missing")
        << QByteArray("band,slot,frequency\r\nFM,1,1\r\n")
        << QByteArray("line 1: the header must be band,slot,frequency,name");
    // 32768 characters, one more than the longest text allowed.
    QTest::newRow("longer than a line keeps")
        << header + "FM,1,98500," + QByteArray(32768, 'x') + "\r\n"
        << QByteArray("line 2: the name is longer than the 32767 characters");
}

void TestCtl::importRefusalLeavesTheStationFile()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, told);
    QList<QByteArray> lines(80);
    lines[fmLine(0)] = "87500";
    lines[amLine(0) + 1] = "Caf\xe9";
    // A file the panel could have been given by hand: LF line ends stay as they are.
    const QByteArray original = stationFile(lines).replace("\r\n", "\n");
    writeFile("Trelmofreq.ini", original);
    writeFile("bad.csv", csv);
    // Part of these files has a good slot in front of the bad line. None of it may be stored: the
    // CSV is checked to its end before the station file is written.
    const Run run = ctl({"stations", "import", "bad.csv"});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("bad.csv, " + told), run.err.constData());
    QVERIFY2(run.err.contains("Trelmofreq.ini is unchanged"), run.err.constData());
    QCOMPARE(readFile("Trelmofreq.ini"), original);
}

// A station file that was not there and cannot be made: the message does not speak of a file
// as it was before.
void TestCtl::failedImportWithoutAStationFileSaysNoneWasWritten()
{
    // The CSV is a good one, so the failure can come only from saving the station file.
    writeFile("in.csv", "band,slot,frequency,name\r\nFM,1,98500,One\r\n");
    // A file stands where its folder would be made.
    const QString stations = path("in.csv/Trelmofreq.ini");
    const Run run = ctl({"--stations", stations, "stations", "import", "in.csv"});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(stations.toLocal8Bit() + " could not be saved"), run.err.constData());
    QVERIFY2(run.err.contains("No file was written."), run.err.constData());
    QVERIFY2(!run.err.contains("unchanged"), run.err.constData());
    QVERIFY(!QFileInfo::exists(stations));
}

void TestCtl::importReplacesUnmappableWhenAsked()
{
    writeFile("edit.csv",
              "band,slot,frequency,name\r\nAM,1,531,R\xe2\x9c\x93 \xf0\x9f\x93\xbb?\r\n");
    const Run run = ctl({"stations", "import", "edit.csv", "--replace-unmappable"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.contains("2 characters"), run.err.constData());
    QList<QByteArray> lines(80);
    lines[amLine(0)] = "531";
    lines[amLine(0) + 1] = "R? ??";
    QCOMPARE(readFile("Trelmofreq.ini"), stationFile(lines));
}

void TestCtl::importTakesWhatSpreadsheetsWrite_data()
{
    QTest::addColumn<QByteArray>("csv");
    // Where each slot's texts land, as "line=text" of the station file, and what stderr says.
    QTest::addColumn<QList<QByteArray>>("placed");
    QTest::addColumn<QByteArray>("told");
    // The header decides the separator. With semicolons, the comma in "Radio, Eins" is plain text,
    // and a name that holds a semicolon needs the quotes.
    QTest::newRow("semicolons, as spreadsheets in many locales write")
        << QByteArray("band;slot;frequency;name\r\nFM;1;98500;Radio, Eins\r\n"
                      "AM;2;531;\"Caf\xc3\xa9; Bar\"\r\n")
        << QList<QByteArray>{"0=98500", "1=Radio, Eins", "42=531", "43=Caf\xe9; Bar"}
        << QByteArray();
    // Without a byte-order mark and without any valid UTF-8 beyond ASCII, the file is read as
    // Windows-1252, and a message says so. The comma in 101,7 is stored unchanged.
    QTest::newRow("Windows-1252, semicolons")
        << QByteArray("band;slot;frequency;name\r\nFM;3;101,7;Sch\xf6n \x80\r\n")
        << QList<QByteArray>{"4=101,7", "5=Sch\xf6n \x80"}
        << QByteArray("edit.csv: the file is not UTF-8 text and was read as Windows-1252.\n");
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xef\xbb\xbf\"band\",\"slot\",\"frequency\",\"name\"\r\n"
                      "\"AM\",\"1\",\"531\",\"\xe2\x82\xac\"\r\n")
        << QList<QByteArray>{"40=531", "41=\x80"} << QByteArray();
    // Rows whose fields are empty, quoted empty or just blanks are passed over. They are not
    // refused for want of a band, and no message mentions them.
    QTest::newRow("empty rows") << QByteArray(
                                       "band,slot,frequency,name\r\n,,,\r\n\r\nFM,1,98500,a\r\n"
                                       "\"\",\"\",\"\",\"\"\r\n , , ,\r\n")
                                << QList<QByteArray>{"0=98500", "1=a"} << QByteArray();
    QTest::newRow("a column of notes")
        << QByteArray("band,slot,frequency,name,notes\r\nFM,1,98500,a,my favourite\r\n"
                      "FM,2,99000,b,\r\n")
        << QList<QByteArray>{"0=98500", "1=a", "2=99000", "3=b"}
        << QByteArray("edit.csv: the header's \"notes\" is not imported.\n");
    QTest::newRow("fields beyond the header")
        << QByteArray("band,slot,frequency,name,\r\nFM,1,98500,a,,\r\nFM,2,99000,b,x,y\r\n"
                      "FM,3,99100,c,z\r\n")
        << QList<QByteArray>{"0=98500", "1=a", "2=99000", "3=b", "4=99100", "5=c"}
        << QByteArray("edit.csv: the header's column 5 (no name) is not imported.\n"
                      "trelmo-ctl: edit.csv: 1 line has more fields than the header (the "
                      "first on line 3); those fields were not imported.\n");
    // Blanks and tabs around a plain field are dropped, but blanks inside quotes belong to the
    // text: the quoted 99000 keeps its leading blank.
    QTest::newRow("blanks around fields")
        << QByteArray("band, slot, frequency, name\r\nFM, 1, 98500 ,\tRadio Eins \r\n"
                      "FM,2,\" 99000\",\" b \"\r\n")
        << QList<QByteArray>{"0=98500", "1=Radio Eins", "2= 99000", "3= b "} << QByteArray();
    // A row may end early; the name that is not there is taken as empty. AM slot 20 held "kept"
    // before, and its empty name clears that.
    QTest::newRow("a row without its empty last cell")
        << QByteArray("band,slot,frequency,name\r\nFM,1,98500\r\nAM,20,1611,\r\n")
        << QList<QByteArray>{"0=98500", "1=", "78=1611", "79="} << QByteArray();
    QTest::newRow("a first line naming the separator")
        << QByteArray("sep=;\r\nband;slot;frequency;name\r\nFM;1;98500;Radio, Eins\r\n")
        << QList<QByteArray>{"0=98500", "1=Radio, Eins"} << QByteArray();
    const QString unicodeText = "band\tslot\tfrequency\tname\r\nAM\t1\t531\tM\u00fchle \u20ac\r\n";
    // The same text in both byte orders, each behind its mark. The euro sign U+20AC becomes AC 20
    // in the little-endian file and 20 AC in the big-endian one.
    QByteArray little = "\xff\xfe";
    QByteArray big = "\xfe\xff";
    for (const QChar c : unicodeText) {
        // The second byte is made a QByteArray of length 1 so that + joins the two. Between two
        // chars it would add their numbers and append a single byte.
        little += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
        big += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
    }
    QTest::newRow("UTF-16 with its mark, tabs between")
        << little << QList<QByteArray>{"40=531", "41=M\xfchle \x80"} << QByteArray();
    QTest::newRow("UTF-16 big-endian with its mark")
        << big << QList<QByteArray>{"40=531", "41=M\xfchle \x80"} << QByteArray();
    // An apostrophe comes off only where an export would have put it: before a text that starts a
    // formula, or before another apostrophe. '=1+1 becomes =1+1 and ''=x becomes '=x, but '98500
    // and 'Tis stay as they are.
    QTest::newRow("apostrophe of a safe export taken off")
        << QByteArray("band,slot,frequency,name\r\nFM,1,'=1+1,'@home\r\n"
                      "FM,2,'98500,'Tis\r\nFM,3,'-,''=x\r\n")
        << QList<QByteArray>{"0==1+1", "1=@home", "2='98500", "3='Tis", "4=-", "5='=x"}
        << QByteArray();
}

// Only the slots the CSV names change; stderr says what was passed over or read otherwise.
void TestCtl::importTakesWhatSpreadsheetsWrite()
{
    QFETCH(QByteArray, csv);
    QFETCH(QList<QByteArray>, placed);
    QFETCH(QByteArray, told);
    QList<QByteArray> lines(80);
    // AM slot 20 is filled beforehand to show that a CSV without it leaves it alone.
    lines[amLine(19)] = "1602";
    lines[amLine(19) + 1] = "kept";
    writeFile("Trelmofreq.ini", stationFile(lines));
    writeFile("edit.csv", csv);
    const Run run = ctl({"stations", "import", "edit.csv"});
    QCOMPARE(run.status, 0);
    // The CSV is named by its full path.
    told.replace("edit.csv:", path("edit.csv").toLocal8Bit() + ':');
    // The rows leave out the program's name at the front of their first message, and it is added
    // here. A second message in the same row already carries its own.
    QCOMPARE(run.err, told.isEmpty() ? told : "trelmo-ctl: " + told);
    for (const QByteArray &slot : placed) {
        const qsizetype equals = slot.indexOf('=');
        lines[slot.left(equals).toInt()] = slot.mid(equals + 1);
    }
    QCOMPARE(readFile("Trelmofreq.ini"), stationFile(lines));
}

void TestCtl::importRefusesEndlessInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("told");
    QTest::newRow("a device") << QStringList{"stations", "import", "/dev/zero"}
                              << QByteArray("trelmo-ctl: /dev/zero holds more than");
    QTest::newRow("an endless standard input")
        << QStringList{"stations", "import", "-"}
        << QByteArray("trelmo-ctl: standard input holds more than");
}

// Read without bound, the input fills the memory until the program is killed.
void TestCtl::importRefusesEndlessInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, told);
    const QByteArray original = stationFile({"98500", "kept"});
    writeFile("Trelmofreq.ini", original);
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Standard input is /dev/zero for both rows, though the row that names the device does not
    // read it. The address space is limited to 1024 * 1024 * 1024 bytes, 1 GiB, but not in a build
    // with AddressSanitizer, which reserves far more than that for itself.
    process.setChildProcessModifier([] {
        const int zero = ::open("/dev/zero", O_RDONLY);
        if (zero >= 0)
            ::dup2(zero, STDIN_FILENO);
#ifndef __SANITIZE_ADDRESS__
        // Far more than the program needs, so that an unbounded read ends early.
        const rlimit memory{1024L * 1024 * 1024, 1024L * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
    });
    process.start(QStringLiteral(TRELMO_CTL_PATH), arguments);
    QVERIFY(process.waitForFinished(60000));
    // A program ended by a signal, as when memory runs out, is not a normal exit. Just a refusal
    // by the program itself passes.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.startsWith(told), err.constData());
    QVERIFY2(err.contains("nothing was imported"), err.constData());
    QCOMPARE(readFile("Trelmofreq.ini"), original);
}

void TestCtl::portsListsTheSystemsPorts()
{
    const Run run = ctl({"ports"});
    QCOMPARE(run.status, 0);
    // The list is compared with what Qt finds on the same computer: name, two blanks and the
    // device path on one line. On a computer without ports the loop has nothing to check.
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        QVERIFY2(run.out.contains(port.portName().toLocal8Bit() + "  " +
                                  port.systemLocation().toLocal8Bit() + "\n"),
                 run.out.constData());
    // The message is asked for only if neither Qt nor /dev/serial/by-id shows a port. Elsewhere
    // this part is passed over.
    if (QSerialPortInfo::availablePorts().isEmpty() && !QFileInfo::exists("/dev/serial/by-id"))
        QVERIFY(run.err.contains("No serial port was found"));
}

void TestCtl::runsWaitForTheReceiversReplies_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("one run each") << false;
    QTest::newRow("a batch") << true;
}

// On a line paced as 38400 8N1, the LF of a reply's CR LF comes 260 us after the CR, when a
// run of trelmo-ctl may have ended with the CR: the next run must not take that LF for the
// reply to its letter and send its lines ahead of the receiver.
void TestCtl::runsWaitForTheReceiversReplies()
{
    QFETCH(bool, batch);
    SimReceiver::Options paced;
    // A byte in 8N1 takes 10 bits, with its start and stop bit, and 10 / 38400 s is the 260 us
    // between the CR and the LF. The receiver's bytes come at that pace, and its replies 20 ms
    // late.
    paced.paced = true;
    paced.replyDelayMs = 20;
    SimReceiver sim(paced);
    QVERIFY(simStarted(sim));
    const QStringList port{"--port", sim.slavePath()};
    const QStringList values{"40", "41", "42", "43"};
    // Both ways must send the same bytes. Single runs open the port anew for each command, so a
    // leftover LF can cross from one run to the next; the batch has to deal with it within one
    // opening.
    if (batch) {
        QCOMPARE(ctl(port + QStringList{"batch"},
                     "set volume 40\nset volume 41\nset volume 42\nset volume 43\n")
                     .status,
                 0);
    } else {
        for (const QString &value : values) {
            const Run run = ctl(port + QStringList{"set", "volume", value});
            QVERIFY2(run.status == 0, run.err.constData());
        }
    }
    QVERIFY(sim.waitForCommands(int(values.size()), 5000));
    QCOMPARE(sim.receivedBytes(), propertyBytes("volume", "40") + propertyBytes("volume", "41") +
                                      propertyBytes("volume", "42") +
                                      propertyBytes("volume", "43"));
    // The bytes alone would be the same if lines had gone out too early. This counts those that
    // did not wait for their reply.
    QCOMPARE(linesAheadOfTheirReply(sim), 0);
}

// The first receiver is late with its replies but sends them at once; the second also spreads the
// bytes over time, so that a reply can arrive in pieces.
void TestCtl::amRunWaitsForEachReply_data()
{
    QTest::addColumn<SimReceiver::Options>("receiver");
    SimReceiver::Options late;
    late.replyDelayMs = 50;
    QTest::newRow("replies 50 ms late") << late;
    SimReceiver::Options paced;
    paced.paced = true;
    paced.replyDelayMs = 20;
    QTest::newRow("a paced line, replies 20 ms late") << paced;
}

// The reply to an AM slot's name is not awaited, and comes during the pause at the slot's
// end: taken for the reply to the next letter, the next slot's lines (and the command after
// the run) would go out ahead of the receiver.
void TestCtl::amRunWaitsForEachReply()
{
    QFETCH(SimReceiver::Options, receiver);
    SimReceiver sim(receiver);
    QVERIFY(simStarted(sim));
    writeFile("Trelmofreq.ini", stationFileWith(Band::AM, {1, 2, 3}, "531", "Rx"));
    const Run run =
        ctl({"--port", sim.slavePath(), "batch"}, "program am\nset volume 40\ntune 999\n");
    QVERIFY2(run.status == 0, run.err.constData());
    // Three slots, the set and the tune make 5 commands. The two commands behind the memory run
    // are there to catch a name's late reply that is taken for theirs.
    QVERIFY(sim.waitForCommands(5, 5000));
    QCOMPARE(sim.receivedBytes(),
             "m1\r531\rRx\rm2\r531\rRx\rm3\r531\rRx\r" + propertyBytes("volume", "40") + "f999\r");
    QCOMPARE(linesAheadOfTheirReply(sim), 0);
}

// The same commands one per run and in one batch: the same bytes on the line, the same
// captions, and the batch takes the port once for all of them.
void TestCtl::batchSendsTheSingleCommandsBytes()
{
    const QList<QStringList> commands{
        {"set", "volume", "62"},   {"tune", " 531 kHz"}, {"program", "am"},
        {"set", "am.filter", "0"}, {"tune", "--", "-5"}, {"set", "fm.mute-rate", "100"},
    };
    // The same commands as above in the forms a batch allows: comments on their own and behind a
    // command, an empty line, a CR LF line end, a tab in front, several blanks, and both kinds of
    // quotes. The apostrophe in the first comment must not open a quoted text.
    const QByteArray script = "# the evening's settings\n"
                              "set volume 62\n"
                              "tune ' 531 kHz'\n"
                              "\n"
                              "program am   # the two AM slots\r\n"
                              "set am.filter 0\n"
                              "tune -- -5\n"
                              "\tset  fm.mute-rate \"100\"\n";
    QList<QByteArray> lines(80);
    lines[amLine(0)] = "531";
    lines[amLine(0) + 1] = "Caf\xe9";
    lines[amLine(3)] = "1008";
    writeFile("Trelmofreq.ini", stationFile(lines));

    SimReceiver single;
    QVERIFY(simStarted(single));
    QByteArray captions;
    for (const QStringList &command : commands) {
        const Run run = ctl(QStringList{"--port", single.slavePath()} + command);
        QCOMPARE(run.status, 0);
        captions += run.out;
    }
    // Six commands, but "program am" sends two slots, memories 1 and 4, which the receiver counts
    // one by one: 7 in all.
    QVERIFY(single.waitForCommands(int(commands.size()) + 1, 5000));

    SimReceiver batched;
    QVERIFY(simStarted(batched));
    writeFile("evening.txt", script);
    const Run fromFile = ctl({"--port", batched.slavePath(), "batch", "evening.txt"});
    QCOMPARE(fromFile.err, QByteArray());
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, captions);
    // Just the three set commands print a caption; tune and program print nothing. This fixes the
    // texts themselves, where the line before compares the two ways with each other.
    QCOMPARE(fromFile.out, QByteArray(" 62 dB\n6 kHz\n 100 dB/s\n"));
    QVERIFY(batched.waitForCommands(int(commands.size()) + 1, 5000));
    QCOMPARE(batched.receivedBytes(), single.receivedBytes());

    // From standard input, over one opening of the port: while the batch waits for its next
    // line, the port stays its own and another program is turned away.
    SimReceiver held;
    QVERIFY(simStarted(held));
    // Not run through ctl, which would close standard input at once. Here the input stays open
    // between the two lines, so the batch is caught while it waits.
    QProcess batch;
    batch.setWorkingDirectory(m_dir->path());
    batch.setProcessEnvironment(m_environment);
    batch.start(QStringLiteral(TRELMO_CTL_PATH), {"--port", held.slavePath(), "batch"});
    QVERIFY(batch.waitForStarted(10000));
    batch.write("set volume 62\n");
    QVERIFY(batch.waitForBytesWritten(5000));
    // The first command has arrived, so the batch surely holds the port when the other program
    // tries to open it.
    QVERIFY(held.waitForCommands(1, 5000));
    const Run meanwhile = ctl({"--port", held.slavePath(), "tune", "999"});
    QCOMPARE(meanwhile.status, 3);
    batch.write("tune ' 531 kHz'\n");
    batch.closeWriteChannel();
    QVERIFY(batch.waitForFinished(10000));
    QCOMPARE(batch.exitCode(), 0);
    QCOMPARE(batch.readAllStandardOutput(), QByteArray(" 62 dB\n"));
    // The batch's own two commands and nothing else: the 999 of the program that was turned away
    // did not get in between.
    QCOMPARE(held.receivedBytes(), propertyBytes("volume", "62") + "f 531 kHz\r");
}

void TestCtl::batchStopsAtTheFirstFailure_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    // What stderr ends with, and what reached the receiver.
    QTest::addColumn<QByteArray>("told");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray script = "set volume 40\n# a comment\nset fm.stereo -1\ntune 531\n";
    QTest::newRow("out of range on line 3")
        << script << QStringList{} << false << 2
        << QByteArray("not \"-1\"\nTry 'trelmo-ctl --help'.\n"
                      "trelmo-ctl: standard input, line 3: stopped with status 2\n")
        << propertyBytes("volume", "40");
    QTest::newRow("going on after it")
        << script + "bogus\ntune 999\n"
        << QStringList{"--keep-going"} << false << 2
        << QByteArray("line 3: failed with status 2\n"
                      "trelmo-ctl: there is no command \"bogus\"\nTry 'trelmo-ctl --help'.\n"
                      "trelmo-ctl: standard input, line 5: failed with status 2\n")
        << propertyBytes("volume", "40") + "f531\rf999\r";
    // Failures of different statuses: the batch ends with the first one's, not the last's or
    // the greatest.
    QTest::newRow("going on, a bad line before a silent receiver")
        << QByteArray("set fm.stereo -1\ntune 531\n") << QStringList{"--keep-going"} << true << 2
        << QByteArray("trelmo-ctl: standard input, line 2: failed with status 1\n")
        << QByteArray("f531\r");
    QTest::newRow("going on, a silent receiver before a bad line")
        << QByteArray("tune 531\nset fm.stereo -1\n") << QStringList{"--keep-going"} << true << 1
        << QByteArray("trelmo-ctl: standard input, line 2: failed with status 2\n")
        << QByteArray("f531\r");
    // The command's bytes have gone out before the time-out, so they are expected here even though
    // the line failed.
    QTest::newRow("a silent receiver on line 1")
        << script << QStringList{} << true << 1
        << QByteArray("every byte was sent all the same.\n"
                      "trelmo-ctl: standard input, line 1: stopped with status 1\n")
        << propertyBytes("volume", "40");
    QTest::newRow("a quote never closed")
        << QByteArray("tune 531\ntune 'Radio\ntune 999\n") << QStringList{} << false << 2
        << QByteArray("trelmo-ctl: standard input, line 2: a single quote that is never closed\n"
                      "trelmo-ctl: standard input, line 2: stopped with status 2\n")
        << QByteArray("f531\r");
    // The port is already chosen for the whole batch. The line is refused as a whole, and the 531
    // in front of the option is not sent.
    QTest::newRow("an option in a line")
        << QByteArray("tune 531 --port other\n") << QStringList{} << false << 2
        << QByteArray("the option --port goes on trelmo-ctl's command line, in front of batch, "
                      "not into a line\nTry 'trelmo-ctl --help'.\n"
                      "trelmo-ctl: standard input, line 1: stopped with status 2\n")
        << QByteArray();
    QTest::newRow("a mistyped command")
        << QByteArray("tnue 531\n") << QStringList{} << false << 2
        << QByteArray("trelmo-ctl: there is no command \"tnue\"; did you mean \"tune\"?\n"
                      "Try 'trelmo-ctl --help'.\n"
                      "trelmo-ctl: standard input, line 1: stopped with status 2\n")
        << QByteArray();
    QTest::newRow("a batch in a batch")
        << QByteArray("batch other.txt\n") << QStringList{} << false << 2
        << QByteArray("line 1: stopped with status 2\n") << QByteArray();
    QTest::newRow("a port that does not open")
        << script << QStringList{"--port", "no-such-receiver"} << false << 3
        << QByteArray("trelmo-ctl: standard input, line 1: stopped with status 3\n")
        << QByteArray();
    // A comment one byte over the limit, with a command at its end: the line is refused
    // whole, and nothing after it is read.
    const QByteArray longComment = "# " + QByteArray(BatchInput::MaxLineBytes - 14, 'x');
    // The comment has MaxLineBytes - 12 bytes, and "set volume 33" adds 13, which makes
    // MaxLineBytes + 1. Even with --keep-going the batch ends here, and the tune 999 after it is
    // not sent.
    QTest::newRow("a line over the limit")
        << QByteArray("tune 531\n" + longComment + "set volume 33\ntune 999\n")
        << QStringList{"--keep-going"} << false << 2
        << QByteArray("trelmo-ctl: standard input, line 2: longer than " +
                      QByteArray::number(BatchInput::MaxLineBytes) +
                      " bytes; it and the lines after it were not run\n"
                      "trelmo-ctl: standard input, line 2: failed with status 2\n")
        << QByteArray("f531\r");
    // "set volume 3" is one byte shorter, so the line has exactly the length allowed. It is read
    // as the single comment it is, the set inside it is not run, and the tune on the next line is.
    QTest::newRow("a line of the limit")
        << QByteArray(longComment + "set volume 3\ntune 531\n") << QStringList{} << false << 0
        << QByteArray() << QByteArray("f531\r");
    // Three times the limit and no line feed. The batch has to give up at the limit instead of
    // collecting bytes until a line end comes.
    QTest::newRow("bytes without a line end, as from /dev/zero")
        << QByteArray(3 * BatchInput::MaxLineBytes, '\0') << QStringList{} << false << 2
        << QByteArray("line 1: stopped with status 2\n") << QByteArray();
    // A pipe closed in the middle of "set volume 40".
    QTest::newRow("a last line cut off")
        << QByteArray("tune 531\nset volume 4") << QStringList{} << false << 2
        << QByteArray("trelmo-ctl: standard input, line 2: the last line has no line end, so it "
                      "may be cut short; it was not run\n"
                      "trelmo-ctl: standard input, line 2: stopped with status 2\n")
        << QByteArray("f531\r");
    // A last line without an end is refused because a command may have lost its tail, as 40 became
    // 4 above. A comment runs nothing, so it may end anywhere.
    QTest::newRow("a last comment without a line end")
        << QByteArray("tune 531\r\n# done") << QStringList{} << false << 0 << QByteArray()
        << QByteArray("f531\r");
}

// Also a file whose name holds what looks like a place marker of the message.
void TestCtl::batchNamesItsFileAsGiven()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    const QString name = QStringLiteral("%2 %3.txt");
    writeFile(name, "tune 531\ntune 'Radio\n");
    const Run run = ctl({"--port", sim.slavePath(), "batch", name});
    QCOMPARE(run.status, 2);
    // The file was given by its name alone, but the messages carry its full path. Both the message
    // about the quote and the closing one begin with it.
    const QByteArray told = "trelmo-ctl: " + QFile::encodeName(path(name)) + ", line 2: ";
    QVERIFY2(run.err.startsWith(told + "a single quote that is never closed\n"),
             run.err.constData());
    QVERIFY2(run.err.endsWith(told + "stopped with status 2\n"), run.err.constData());
}

void TestCtl::batchStopsAtTheFirstFailure()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, options);
    QFETCH(bool, silent);
    QFETCH(int, status);
    QFETCH(QByteArray, told);
    QFETCH(QByteArray, bytes);
    SimReceiver::Options receiver;
    receiver.silent = silent;
    SimReceiver sim(receiver);
    QVERIFY(simStarted(sim));
    // A row that names a port of its own keeps it; the others get the receiver's.
    if (!options.contains("--port"))
        options += QStringList{"--port", sim.slavePath()};
    // The options stand in front of the command, and "-" stands for standard input, which ctl
    // fills with the script and closes.
    const Run run = ctl(options + QStringList{"batch", "-"}, script);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.endsWith(told), run.err.constData());
    // Each failure is told in a line or two, whatever the line held.
    QVERIFY2(run.err.size() < 1000, run.err.left(1000).constData());
    // Nothing after the line that stopped the batch reaches the receiver.
    sim.waitForBytes(int(bytes.size()) + 1, 300);
    QCOMPARE(sim.receivedBytes(), bytes);
}

// Makes the main function with an application object, whose name and process number
// portInUseIsTold looks up. The moc output is included below because the class with Q_OBJECT
// stands in a source file and not in a header.
QTEST_MAIN(TestCtl)
#include "test_ctl.moc"
