/*
 * Drives a window on a simulated receiver from outside, through trelmo-ctl as a child process or
 * through calls on a second bus connection, then checks what the caller got back, what the window
 * shows, what it saves and which bytes the receiver took. The bus starts once, before the first
 * panel registers on it; each test builds its own receiver. Window and client share one thread, so
 * a wait for an answer has to run the event loop, or the window could not serve the request. Two
 * tests need an X display, where xdotool's input arrives at a moment the receiver's thread picks.
 */
#include "busslot.h"
#include "networkfixture.h"
#include "panelbus.h"
#include "panelbusobject.h"
#include "platformcode.h"
#include "properties.h"
#include "pseudoterminal.h"
#include "receiverproperties.h"
#include "sessionbus.h"
#include "simfixture.h"
#include "slotgrid.h"
#include "stationfile.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Spawned hands it to posix_spawnp(), so that
// xdotool learns which display to act on.
extern char **environ;

// Scripts reach the receiver through the running window: trelmo-ctl and a client of the
// session bus drive the window's own port, their commands wait behind the user's and show in
// the window, and the receiver gets every command whole.
class TestBus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() before the tests, and a function ending in _data before its
    // namesake, to fill the rows the test then runs through.
    void initTestCase();
    void ctlGoesThroughTheWindow_data();
    void ctlGoesThroughTheWindow();
    void busClientSeesWhatWentOut();
    void signalsFollowAMemoryRun();
    void ctlShowsTheWindowsRunOnATerminal();
    void badArgumentsSendNothing_data();
    void badArgumentsSendNothing();
    void stationsGoIntoTheBoxes();
    void networkPortAsksTheWindowFirst();
    void networkPortWithoutAWindowGoesToTheServer();
    void introspectionIsTheRepositorysFile();
    void scriptAndClicksStayWhole();
    void windowEndsAScriptsRun_data();
    void windowEndsAScriptsRun();

private:
    // A member of the test object, so that the bus outlives the panels and clients of the single
    // tests.
    SessionBus m_bus;
};

namespace {

struct Run
{
    // Stays -1 when the program crashed or did not end in time, so that a comparison with a real
    // exit code fails.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// trelmo-ctl started now; the window's event loop runs while it does its work.
class Ctl
{
public:
    // With a terminal, its standard output goes there.
    explicit Ctl(const QStringList &arguments, const QByteArray &input = {},
                 const QString &folder = {}, const QByteArray &terminal = {})
    {
        // The stations test passes the panel's own folder, so that a file trelmo-ctl left in its
        // working directory would be found there.
        m_process.setWorkingDirectory(folder.isEmpty() ? QDir::tempPath() : folder);
        // Runs in the child between fork and exec, after QProcess has laid its pipes, so dup2()
        // puts the terminal in place of the output pipe and Run::out stays empty. Standard error
        // keeps its pipe. Add nothing here but async-signal-safe calls, as open() and dup2() are.
        if (!terminal.isEmpty())
            m_process.setChildProcessModifier([terminal] {
                const int fd = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
                if (fd >= 0)
                    ::dup2(fd, STDOUT_FILENO);
            });
        m_process.start(QStringLiteral(TRELMO_CTL_PATH), arguments);
        // QProcess buffers the input and closes the channel once it is written, so a batch reads
        // all its lines and then the end of the input.
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    ~Ctl()
    {
        // A test that fails before the child ends comes through here; the wait after the kill
        // reaps it before the QProcess goes.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }
    Run finished()
    {
        Run run;
        // On a failure the macro leaves its function with a plain return, which a function
        // returning a Run cannot have: the lambda takes that return, the failure stays recorded
        // and the code below collects what there is. The macro runs events meanwhile, by which the
        // window answers trelmo-ctl.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_process.state() == QProcess::NotRunning, 60000); }();
        if (m_process.state() == QProcess::NotRunning &&
            m_process.exitStatus() == QProcess::NormalExit)
            run.status = m_process.exitCode();
        run.out = m_process.readAllStandardOutput();
        run.err = m_process.readAllStandardError();
        return run;
    }

private:
    QProcess m_process;
};

// The window on the simulated receiver, on the test's session bus.
struct BusPanel : SimFixture
{
    // The order of the members matters: the base opens the window before object takes its control
    // panel, and connectionName is set before connection uses it. The counter gives panel1, panel2
    // and so on, since connectToBus() hands back the existing connection for a name already in
    // use.
    explicit BusPanel(SimReceiver::Options options = {}, SimReceiver::CommandHandler onCommand = {})
        : SimFixture(options, std::move(onCommand)),
          connectionName(QStringLiteral("panel%1").arg(++count)),
          connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          object(window->controlPanel())
    {
        QString error;
        registered = object.registerOn(connection, &error);
        if (!registered)
            qWarning("panel not on the bus: %s", qPrintable(error));
    }
    ~BusPanel()
    {
        // Closes the window while object and connection still exist. The base's destructor calls
        // closeWindow() again, so that function has to bear a second call. Disconnecting drops the
        // name; the connection itself lasts until its last copy, the member here, is gone.
        closeWindow();
        QDBusConnection::disconnectFromBus(connectionName);
    }
    // The constructor cannot stop a test, so it notes both outcomes, and the test checks them
    // before it goes on.
    bool ready() const { return started && registered; }
    QString port() const { return sim.slavePath(); }

    static inline int count = 0;
    QString connectionName;
    QDBusConnection connection;
    PanelBusObject object;
    bool registered = false;
};

// A client of the bus of its own, as a script is.
struct BusClient
{
    // A connection apart from the panel's, so that calls cross the bus as another program's do.
    // The name is fixed: a second client alive at the same time would share this connection, and
    // lose the name when the first one goes.
    BusClient()
        : connection(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")))
    {
    }
    ~BusClient() { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    // Calls the method on the panel that holds port and waits for its answer, the window
    // running meanwhile.
    QDBusMessage call(const QString &port, const QString &interface, const QString &method,
                      const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            PanelBus::serviceOf(port), PanelBus::ObjectPath, interface, method);
        message.setArguments(arguments);
        // A blocking call would hold the thread that has to answer it. The call is sent, then
        // events run until the reply is in; after 20 seconds the failure is recorded and reply()
        // gives an invalid message, which the callers' comparisons reject.
        QDBusPendingCall pending = connection.asyncCall(message);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 20000); }();
        return pending.reply();
    }
    QDBusMessage panel(const QString &port, const QString &method, const QVariantList &arguments)
    {
        return call(port, PanelBus::Interface, method, arguments);
    }
    QVariant property(const QString &port, const QString &name)
    {
        const QDBusMessage reply = call(port, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {PanelBus::Interface, name});
        // Get wraps the value in a variant of its own, which is taken off here. A reply without
        // arguments ends as an invalid QVariant instead of a crash, and matches no expected value.
        return qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant();
    }

    QDBusConnection connection;
};

// A program started from the receiver's thread, where a QProcess has no event loop: the
// user's hand on the keyboard or the mouse at a moment the line decides.
class Spawned
{
public:
    // Reaps the child, so that it neither stays a zombie nor sends its input into the next test's
    // window.
    ~Spawned() { wait(); }
    void start(const QStringList &words)
    {
        std::vector<QByteArray> bytes;
        for (const QString &word : words)
            bytes.push_back(word.toLocal8Bit());
        // Borrows the characters that bytes owns, so bytes has to live until posix_spawnp()
        // returns. The null pointer at the end tells where the words stop.
        std::vector<char *> argv;
        for (QByteArray &word : bytes)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Returns an error number, 0 for success. After a failure m_pid stays 0, so the handlers
        // that ask started() try again at the next slot.
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            m_pid = pid;
    }
    bool started() const { return m_pid > 0; }
    void wait()
    {
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        // Makes a second wait(), such as the destructor's, do nothing. It also turns started()
        // false again, so a test asks that first, and waits only when the run is over: a later
        // slot would start the program anew.
        m_pid = 0;
    }

private:
    // Set on the receiver's thread, and read and cleared on the test's.
    std::atomic<pid_t> m_pid = 0;
};

// The signals a client heard: the name, then each argument that is not a list.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    QStringList heard;

public slots:
    // A slot that takes the QDBusMessage itself fits signals of different signatures, so one
    // serves all three that the test connects.
    void take(const QDBusMessage &message)
    {
        QStringList words{message.member()};
        for (const QVariant &argument : message.arguments()) {
            // Numbers have a text form as well, so FM, 1, 1 and 3 are logged as "MemoryRunProgress
            // FM 1 1 3". An array arrives as a QDBusArgument, which has none, and is passed over.
            if (argument.canConvert<QString>())
                words << argument.toString();
        }
        heard << words.join(' ');
    }
};

bool onDisplay()
{
    // xdotool talks to an X server, so its input can reach the window only when Qt runs on X too.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The window has to be on the screen before it can become active, and xdotool's keys go to the
// active window, so a test calls this before any input starts.
bool shownActive(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// xdotool's words that click the slider's left or right arrow.
QStringList clickArrow(const QScrollBar *slider, bool right)
{
    // Four pixels in from the end, at half height, lies on the arrow. The point is mapped to the
    // screen because mousemove counts from there.
    const QPoint at =
        slider->mapToGlobal(QPoint(right ? slider->width() - 4 : 4, slider->height() / 2));
    return {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"};
}

// A slider's position and its property's value are different scales: tests name values and convert
// them here to compare with the slider.
int positionOf(int property, int value)
{
    return ReceiverProperties::at(property).positionOf(int16_t(value));
}

} // namespace

void TestBus::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so none goes on without the bus.
    QString error;
    QVERIFY2(m_bus.start(&error), qPrintable(error));
}

void TestBus::ctlGoesThroughTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("volume");
    QTest::newRow("set") << QStringList{"set", "volume", "40"} << QByteArray() << 0
                         << QByteArray(" 40 dB\n") << QStringList{propertyText("volume", 40)} << 40;
    // Two commands, one line of output: the volume's caption is printed, while tune prints
    // nothing.
    QTest::newRow("batch") << QStringList{"batch"} << QByteArray("set volume 40\ntune 531\n") << 0
                           << QByteArray(" 40 dB\n")
                           << QStringList{propertyText("volume", 40), "f 531"} << 40;
    // The window holds the port and --direct does not go through it: status 3, no output, nothing
    // sent, and the volume still at 63, where it starts.
    QTest::newRow("--direct") << QStringList{"--direct", "set", "volume", "40"} << QByteArray() << 3
                              << QByteArray() << QStringList{} << 63;
}

void TestBus::ctlGoesThroughTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, commands);
    QFETCH(int, volume);
    BusPanel panel;
    QVERIFY(panel.ready());
    QVERIFY(shownActive(*panel.window));
    QWidget *focus = panel.window->slotGrid(Band::AM).frequencyBox(3);
    focus->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focus);

    Ctl ctl(QStringList{"--port", panel.port()} + arguments, input);
    const Run run = ctl.finished();
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    if (status == 0)
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(run.err.contains("is in use by"), run.err.constData());
    QVERIFY(panel.sim.waitForCommands(int(commands.size()), 2000));
    // A wait for one command more has to run out, which shows that nothing extra was sent. In the
    // --direct row a single command within 200 ms fails the test.
    QVERIFY(!panel.sim.waitForCommands(int(commands.size()) + 1, 200));
    QCOMPARE(panel.commandTexts(), commands);
    const int volumeNumber = propertyNumber("volume");
    QCOMPARE(panel.window->slider(volumeNumber)->value(), positionOf(volumeNumber, volume));
    QCOMPARE(panel.window->valueLabel(volumeNumber)->text(),
             volume == 63 ? QString("63 dB") : QString(" %1 dB").arg(volume));
    // A script's command leaves the keyboard focus where the user put it.
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(panel.window->isActiveWindow());
}

void TestBus::busClientSeesWhatWentOut()
{
    BusPanel panel;
    QVERIFY(panel.ready());
    BusClient client;
    QCOMPARE(client.property(panel.port(), "PortState"), QVariant("answering"));
    QCOMPARE(client.property(panel.port(), "PortOpen"), QVariant(true));
    QCOMPARE(client.property(panel.port(), "PortName"), QVariant(panel.port()));
    // An index into ReceiverProperties. The comparison below ties it to its name on the bus, so a
    // reordered table fails there and not in a puzzling value later.
    const int filter = 10;
    QCOMPARE(PanelBus::propertyMember(filter), QString("AmFilter"));
    QCOMPARE(client.property(panel.port(), "AmFilter"), QVariant(3));

    const QDBusMessage reply = client.panel(panel.port(), "Set", {"am.filter", 0});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const QString caption = ReceiverProperties::at(filter).valueCaption(0);
    QCOMPARE(reply.arguments(), QVariantList({caption, PanelBus::Answered}));
    // Compared without a wait, which relies on the reply coming only after the receiver has had
    // the whole command.
    QCOMPARE(panel.commandTexts(), QStringList{propertyText("am.filter", 0)});
    QCOMPARE(panel.window->slider(filter)->value(), positionOf(filter, 0));
    QCOMPARE(panel.window->valueLabel(filter)->text(), caption);
    QCOMPARE(client.property(panel.port(), "AmFilter"), QVariant(0));

    const QDBusMessage tuned = client.panel(panel.port(), "Tune", {"98500"});
    QCOMPARE(tuned.arguments(), QVariantList({PanelBus::Answered}));
    QCOMPARE(panel.commandTexts(), (QStringList{propertyText("am.filter", 0), "f 98500"}));
}

// A bus client that listens hears each slot of a run as it starts, and the run's end.
void TestBus::signalsFollowAMemoryRun()
{
    BusPanel panel;
    QVERIFY(panel.ready());
    // Boxes 0, 2 and 4 are memories 1, 3 and 5. The gaps make the memory's number differ from its
    // place in the run, so a signal that mixed up the two would show.
    for (int index = 0; index < 3; ++index)
        panel.window->slotGrid(Band::FM).frequencyBox(index * 2)->setText(
            QString::number(98500 + index * 100));
    BusClient client;
    SignalLog log;
    // Connected before the run is asked for, or its first signals would pass unheard.
    for (const char *name : {"MemoryRunProgress", "MemoryRunEnded", "PropertySent"})
        QVERIFY(client.connection.connect(PanelBus::serviceOf(panel.port()), PanelBus::ObjectPath,
                                          PanelBus::Interface, name, &log,
                                          SLOT(take(QDBusMessage))));
    const QDBusMessage reply = client.panel(panel.port(), "Program", {"fm"});
    QCOMPARE(reply.arguments().value(0), QVariant(PanelBus::Answered));
    QCOMPARE(qdbus_cast<QList<uint>>(reply.arguments().value(1)), QList<uint>());
    client.panel(panel.port(), "Set", {"volume", 12});
    // Three starts, one end and the volume make five. Since the list is compared whole, it also
    // shows that the run itself sent no PropertySent. The two spaces before "12 dB" are the
    // separator and the one the caption begins with.
    QTRY_COMPARE(log.heard.size(), 5);
    QCOMPARE(log.heard, (QStringList{"MemoryRunProgress FM 1 1 3", "MemoryRunProgress FM 3 2 3",
                                     "MemoryRunProgress FM 5 3 3", "MemoryRunEnded FM",
                                     "PropertySent volume 12  12 dB"}));
}

void TestBus::badArgumentsSendNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("error");
    // How the message begins.
    QTest::addColumn<QString>("says");
    const QString invalid = "org.freedesktop.DBus.Error.InvalidArgs";
    QTest::newRow("no such property")
        << "Set" << QVariantList{"treble", 3} << invalid << "There is no property";
    QTest::newRow("volume beyond its range")
        << "Set" << QVariantList{"volume", 64} << invalid << "volume takes";
    // The text would read as a number, yet the type has to match: "40" is refused where 40 is
    // taken.
    QTest::newRow("value as text") << "Set" << QVariantList{"volume", "40"} << invalid << "";
    QTest::newRow("no such band") << "Program" << QVariantList{"sw"} << invalid
                                  << "The band \"sw\" is neither FM nor AM.";
    QTest::newRow("tune text longer than a slot holds")
        << "Tune" << QVariantList{QString(40000, '9')} << invalid << "";
    QTest::newRow("no such method")
        << "Reboot" << QVariantList{} << "org.freedesktop.DBus.Error.UnknownMethod"
        << "";
    // The band as the caller gave it, place markers and all.
    BusSlot::registerType();
    // Were the message filled in by one arg() after another, the band's "%2" could be taken for a
    // place marker and replaced. The row expects "%2 1", the band as it came and then the slot.
    QTest::newRow("slots of no band")
        << "SetStations"
        << QVariantList{QVariant::fromValue(QList<BusSlot>{{"%2", 1, "531", "Jazz"}})} << invalid
        << "There is no slot %2 1: the bands are FM and AM, the slots 1 to 20.";
}

void TestBus::badArgumentsSendNothing()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, says);
    BusPanel panel;
    QVERIFY(panel.ready());
    BusClient client;
    const QDBusMessage reply = client.panel(panel.port(), method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), error);
    QVERIFY(!reply.errorMessage().isEmpty());
    // An empty text begins any message, so the rows that leave says empty ask just for some
    // message.
    QVERIFY2(reply.errorMessage().startsWith(says), qPrintable(reply.errorMessage()));
    // Waits for a byte and not for a command, so that even a part of one on the line fails the
    // row.
    QVERIFY(!panel.sim.waitForBytes(1, 200));
}

// Through the window, an import fills its boxes, which the window saves at its exit as the
// user's own edits, and an export writes what the boxes hold.
void TestBus::stationsGoIntoTheBoxes()
{
    BusPanel panel;
    QVERIFY(panel.ready());
    // An edit that no file holds yet: it has to survive an import that names only an AM slot, and
    // to appear in the export.
    panel.window->slotGrid(Band::FM).frequencyBox(0)->setText("98500");
    const QString csv = panel.path("edit.csv");
    QVERIFY(putFile(csv, "band,slot,frequency,name\r\nAM,2,1602,Jazz\r\n"));

    const Run imported =
        Ctl({"--port", panel.port(), "stations", "import", csv}, {}, panel.dir.path()).finished();
    QCOMPARE(imported.err, QByteArray());
    QCOMPARE(imported.status, 0);
    // Slots count from 1 and boxes from 0, so the file's slot 2 is box 1.
    QCOMPARE(panel.window->slotGrid(Band::AM).frequencyBox(1)->text(), QString("1602"));
    QCOMPARE(panel.window->slotGrid(Band::AM).nameBox(1)->text(), QString("Jazz"));
    // The import has changed the boxes alone; the file appears when the window closes below.
    QVERIFY(!QFile::exists(panel.path("Trelmofreq.ini")));

    const Run exported =
        Ctl({"--port", panel.port(), "stations", "export", "-"}, {}, panel.dir.path()).finished();
    QCOMPARE(exported.status, 0);
    QVERIFY2(exported.out.contains("\r\nFM,1,98500,\r\n"), exported.out.constData());
    QVERIFY2(exported.out.contains("\r\nAM,2,1602,Jazz\r\n"), exported.out.constData());

    panel.window->close();
    QVERIFY(panel.window->isShutDown());
    // Splitting at the line feed leaves the carriage return on each line, so the expected "\r"
    // checks the line ends too. value() gives an empty line when the file is too short, and the
    // comparison fails without an abort.
    QList<QByteArray> lines = fileBytes(panel.path("Trelmofreq.ini")).split('\n');
    QCOMPARE(lines.value(StationFile::lineOf(Band::FM, SlotColumn::Frequency, 0)), "98500\r");
    QCOMPARE(lines.value(StationFile::lineOf(Band::AM, SlotColumn::Frequency, 1)), "1602\r");
    QCOMPARE(lines.value(StationFile::lineOf(Band::AM, SlotColumn::Name, 1)), "Jazz\r");
    // No copy beside it: nothing but the window wrote the file.
    QCOMPARE(QDir(panel.dir.path()).entryList({"Trelmofreq*"}, QDir::Files),
             QStringList{"Trelmofreq.ini"});
}

// A memory run from trelmo-ctl on a terminal, carried out by the window: the slots the
// window writes show as they start, as on a port of trelmo-ctl's own.
void TestBus::ctlShowsTheWindowsRunOnATerminal()
{
    BusPanel panel;
    QVERIFY(panel.ready());
    panel.window->slotGrid(Band::FM).frequencyBox(0)->setText("98500");
    panel.window->slotGrid(Band::FM).frequencyBox(4)->setText("101700");
    PseudoTerminal terminal;
    QVERIFY(terminal.isOpen());
    const Run run = Ctl({"--port", panel.port(), "program", "fm"}, {}, {},
                        QFile::encodeName(terminal.slavePath()))
                        .finished();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Each step begins with a carriage return and so overwrites the one before; the single line
    // feed comes at the end. Boxes 0 and 4 make a run of 2 slots, with memories 1 and 5.
    const QByteArray expected = "\rFM memories: slot 1 of 2 (memory 1)"
                                "\rFM memories: slot 2 of 2 (memory 5)\n";
    QCOMPARE(terminal.receive(expected.size(), 2000), expected);
    QVERIFY(panel.sim.waitForCommands(2, 5000));
    QCOMPARE(panel.sim.receivedBytes(), QByteArray("n1\r98500\rn5\r101700\r"));
}

// A port on another computer has no lock that tells who holds it: trelmo-ctl asks the window
// that holds it before it connects to the server itself.
void TestBus::networkPortAsksTheWindowFirst()
{
    SKIP_WITHOUT_POSIX_CODE("network ports");
    NetworkFixture far;
    QVERIFY(far.started);
    const QString port = far.ser2net.telnetName();
    far.openWindow(port);
    QVERIFY2(far.messages.isEmpty(), qPrintable(far.messages.join('\n')));
    const QString name = QStringLiteral("network panel");
    // Declared before object and so run after object is destroyed, also when a failed check leaves
    // the test early.
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    PanelBusObject object(far.window->controlPanel());
    QString error;
    QVERIFY2(
        object.registerOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), &error),
        qPrintable(error));

    const Run run = Ctl({"--port", port, "set", "volume", "40"}).finished();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray(" 40 dB\n"));
    QVERIFY(far.sim.waitForCommands(1, 2000));
    QVERIFY(!far.sim.waitForCommands(2, 300));
    QCOMPARE(far.sim.receivedBytes(), propertyBytes("volume", "40"));
    // The label shows which way the command took: had trelmo-ctl connected to the server itself,
    // the window would still show its starting volume.
    QCOMPARE(far.window->valueLabel(propertyNumber("volume"))->text(), QString(" 40 dB"));
}

// No window holds the port: trelmo-ctl asks the bus (its bus module), then connects to the
// server itself (its network module).
void TestBus::networkPortWithoutAWindowGoesToTheServer()
{
    SKIP_WITHOUT_POSIX_CODE("network ports");
    FarReceiver far;
    QVERIFY(far.started);
    const Run run = Ctl({"--port", far.ser2net.telnetName(), "set", "volume", "40"}).finished();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray(" 40 dB\n"));
    QVERIFY(far.sim.waitForCommands(1, 2000));
    // Volume is property 0: the letter p with that number, then the value on a line of its own.
    QCOMPARE(far.sim.receivedBytes(), QByteArray("p0\r40\r"));
}

// The repository's file and the running panel's answer both have to contain the same interface
// text, so a change to one alone fails. The test looks for the text inside each and not for
// equality, as QtDBus adds the standard interfaces to its answer.
void TestBus::introspectionIsTheRepositorysFile()
{
    QFile file(QStringLiteral(TRELMO_SOURCE_DIR "/bus/org.trelmo.Radio.Panel.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString repository = QString::fromUtf8(file.readAll());
    QVERIFY(repository.contains(PanelBusObject::interfaceXml()));
    BusPanel panel;
    QVERIFY(panel.ready());
    BusClient client;
    const QDBusMessage reply =
        client.call(panel.port(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                    QStringLiteral("Introspect"), {});
    QVERIFY(reply.arguments().value(0).toString().contains(PanelBusObject::interfaceXml()));
    // One property for each slider, by the name a script reads.
    for (int property = 0; property < ReceiverProperties::Count; ++property)
        QCOMPARE(client.property(panel.port(), PanelBus::propertyMember(property)),
                 QVariant(int(ReceiverProperties::at(property).start)));
}

// An AM run from trelmo-ctl, and three slider clicks in the window while it writes its
// slots: the clicks wait in the window system's queue, go out once the run is over, and
// each command reaches the receiver whole.
void TestBus::scriptAndClicksStayWhole()
{
    if (!onDisplay())
        QSKIP("clicks wait in the window system's queue only on a display: see the _xcb run");
    // This and clicks stand before the panel, whose handler uses them on the receiver's thread, so
    // that they outlive it. The clicks are filled in once the window is on the screen, when the
    // arrows have their final places, and before the run whose first slot makes the handler read
    // them.
    Spawned user;
    QStringList clicks;
    BusPanel panel({}, [&](const SimReceiver::Command &command) {
        if (command.letter == 'm' && !user.started())
            user.start(QStringList{"xdotool"} + clicks);
    });
    QVERIFY(panel.ready());
    QVERIFY(shownActive(*panel.window));
    clicks << clickArrow(panel.window->slider(propertyNumber("volume")), false)
           << clickArrow(panel.window->slider(propertyNumber("fm.stereo")), true)
           << clickArrow(panel.window->slider(propertyNumber("fm.mono")), true);
    for (int index = 0; index < 3; ++index) {
        panel.window->slotGrid(Band::AM).frequencyBox(index)->setText(
            QString::number(531 + index * 9));
        panel.window->slotGrid(Band::AM).nameBox(index)->setText(
            QString("Station %1").arg(index + 1));
    }

    const Run run = Ctl({"--port", panel.port(), "program", "am"}).finished();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(user.started());
    user.wait();
    // The input starts at slot 1, yet its commands stand behind slot 3. One step to the left takes
    // the volume from 63 to 62.
    const QStringList expected{"m 1 531 Station 1",           "m 2 540 Station 2",
                               "m 3 549 Station 3",           propertyText("volume", 62),
                               propertyText("fm.stereo", 50), propertyText("fm.mono", 31)};
    QVERIFY(panel.sim.waitForCommands(int(expected.size()), 5000));
    QCOMPARE(panel.commandTexts(), expected);
    // The raw bytes show as well that no command was cut in two by another and that nothing stray
    // went between them.
    QCOMPARE(panel.sim.receivedBytes(),
             "m1\r531\rStation 1\rm2\r540\rStation 2\rm3\r549\rStation 3\r" +
                 propertyBytes("volume", "62") + propertyBytes("fm.stereo", "50") +
                 propertyBytes("fm.mono", "31"));
}

void TestBus::windowEndsAScriptsRun_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Ctrl+Q") << "ctrl+q" << true;
}

// The user ends a script's run from the window: the slot under way goes out whole, the
// others are left, and trelmo-ctl names them.
void TestBus::windowEndsAScriptsRun()
{
    QFETCH(QString, key);
    QFETCH(bool, closes);
    if (!onDisplay())
        QSKIP("a key reaches the window in the middle of a command only on a display");
    Spawned user;
    // Called when a slot's command is complete, so slot 1 is already whole when the key is sent.
    // The later slots find started() true and send no second key.
    BusPanel panel({}, [&](const SimReceiver::Command &command) {
        if (command.letter == 'n' && !user.started())
            user.start({"xdotool", "key", key});
    });
    QVERIFY(panel.ready());
    QVERIFY(shownActive(*panel.window));
    for (int index = 0; index < 4; ++index)
        panel.window->slotGrid(Band::FM).frequencyBox(index)->setText(
            QString::number(98500 + index * 100));

    const Run run = Ctl({"--port", panel.port(), "program", "fm"}).finished();
    user.wait();
    QCOMPARE(run.status, 4);
    QCOMPARE(panel.window->isShutDown(), closes);
    // How many slots go out before the key takes effect varies, so the list is made from what the
    // receiver got. Slot 1 is looked for as "n 1 98500", since 98400 + 100 is what box 0 holds.
    QList<int> notWritten;
    for (int slot = 1; slot <= 4; ++slot) {
        if (!panel.commandTexts().contains(QString("n %1 %2").arg(slot).arg(98400 + slot * 100)))
            notWritten << slot;
    }
    // At least one slot has to be left, and never the first, whose command set off the key.
    QVERIFY2(!notWritten.isEmpty() && notWritten.first() > 1, run.err.constData());
    QStringList numbers;
    for (const int slot : notWritten)
        numbers << QString::number(slot);
    // The wording follows the count: with slots 3 and 4 left it is "memories 3, 4 were not
    // written", with slot 4 alone "memory 4 was not written".
    QVERIFY2(run.err.contains(("memories " + numbers.join(", ") + " were not written").toUtf8()) ||
                 run.err.contains(("memory " + numbers.join(", ") + " was not written").toUtf8()),
             run.err.constData());
}

// Supplies main() with the QApplication that widgets need. The include after it brings in the
// meta-object code of the Q_OBJECT classes defined in this .cpp, TestBus and SignalLog.
QTEST_MAIN(TestBus)
#include "test_bus.moc"
