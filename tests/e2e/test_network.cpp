#include "await.h"
#include "desktopuser.h"
#include "hostileserver.h"
#include "networkfixture.h"
#include "openfailuretext.h"
#include "platformcode.h"
#include "properties.h"
#include "serialportlibrary.h"
#include "slotgrid.h"
#include "testcertificates.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The panel with a receiver on another computer: through ser2net's telnet(rfc2217) accepter,
// its raw accepter and its TLS accepter, against the same commands on a local pseudo-terminal.
class TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsArriveAsOnALocalPort_data();
    void commandsArriveAsOnALocalPort();
    void setsTheFarLine_data();
    void setsTheFarLine();
    void openFailuresSayWhy_data();
    void openFailuresSayWhy();
    void givesUpOnAHostThatDoesNotAnswer();
    void ser2netEndedDuringARun_data();
    void ser2netEndedDuringARun();
    void typingWhileAGonePortIsLookedForIsKept();
    void closeDuringAConnectEndsAtOnce();
    void rerunAfterACutSlotIsTakenWhole();
    void healsAfterABreak_data();
    void healsAfterABreak();
    void leavesThePortToTheClientThatTookIt();

private:
    QTemporaryDir m_certificateDir;
    std::optional<TestCertificates> m_certificates;
};

namespace {

enum class Port { Local, Telnet, Raw, Tls };

QString portNameFor(Port port, NetworkFixture &panel, const TestCertificates &certificates)
{
    switch (port) {
    case Port::Local:
        return panel.sim.slavePath();
    case Port::Telnet:
        return panel.ser2net.telnetName();
    case Port::Raw:
        return panel.ser2net.rawName();
    case Port::Tls:
        return panel.ser2net.tlsName(certificates.authority);
    }
    return {};
}

Ser2net::Options serverOptions(const TestCertificates &certificates)
{
    Ser2net::Options options;
    options.certificateFile = certificates.certificate;
    options.keyFile = certificates.key;
    return options;
}

// A slider, a tune button, a run of each band; the AM name holds the byte 255 (ÿ).
void runEveryCommand(PanelWindow &window)
{
    QTest::keyClick(window.slider(propertyNumber("volume")), Qt::Key_Left);
    SlotGrid &fm = window.slotGrid(Band::FM);
    SlotGrid &am = window.slotGrid(Band::AM);
    fm.frequencyBox(0)->setText("98500");
    fm.frequencyBox(1)->setText("101700");
    fm.tuneButton(0)->click();
    window.memoryButton(Band::FM)->click();
    am.frequencyBox(4)->setText("531");
    am.nameBox(4)->setText(QString::fromUtf8("Rx \u00ff"));
    window.memoryButton(Band::AM)->click();
}

const QByteArray EveryCommandBytes(propertyBytes("volume", "62") +
                                   "f98500\rn1\r98500\rn2\r101700\rm5\r531\rRx \xff\r");
// Replies read: three for the slider, two for the tune, three per FM slot, three of the four
// lines of the AM slot.
constexpr int EveryCommandReplies = 3 + 2 + 2 * 3 + 3;

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A socket listening on 127.0.0.1 at a port the system chose, with room for backlog
// connections that nobody has taken yet; -1 when it cannot be made.
int listenOnLoopback(int backlog, quint16 &port, sockaddr_in &address)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(listener, backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// A listening socket on 127.0.0.1 that takes nobody in: its one place in the queue is
// filled, so a further connection gets no answer at all, as from a host that is off. On the
// port given, or on one the system picks.
struct SilentHost
{
    explicit SilentHost(quint16 at = 0) : port(at)
    {
        sockaddr_in address;
        listener = listenOnLoopback(0, port, address);
        filler = socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0 ||
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            port = 0;
    }
    ~SilentHost()
    {
        ::close(filler);
        ::close(listener);
    }
    int listener = -1;
    int filler = -1;
    quint16 port = 0;
};

// A web server on 127.0.0.1: whatever it is sent, it answers "400 Bad Request" and closes.
struct WebServer
{
    WebServer()
    {
        sockaddr_in address;
        listener = listenOnLoopback(4, port, address);
        if (listener < 0)
            return;
        server = std::thread([this] {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            char request[256];
            if (read(client, request, sizeof request) > 0) {
                const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
                [[maybe_unused]] const ssize_t written = write(client, answer, sizeof answer - 1);
            }
            ::close(client);
        });
    }
    ~WebServer()
    {
        shutdown(listener, SHUT_RDWR);
        ::close(listener);
        if (server.joinable())
            server.join();
    }
    int listener = -1;
    quint16 port = 0;
    std::thread server;
};

} // namespace

Q_DECLARE_METATYPE(Port)

void TestNetwork::initTestCase()
{
    SKIP_WITHOUT_POSIX_CODE("network ports");
    QVERIFY(m_certificateDir.isValid());
    m_certificates = TestCertificates::make(m_certificateDir.path());
    QVERIFY(m_certificates);
}

void TestNetwork::commandsArriveAsOnALocalPort_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<SimReceiver::Ending>("ending");
    QTest::newRow("local pseudo-terminal") << Port::Local << SimReceiver::Ending::Cr;
    QTest::newRow("telnet(rfc2217)") << Port::Telnet << SimReceiver::Ending::Cr;
    QTest::newRow("telnet(rfc2217), CR LF") << Port::Telnet << SimReceiver::Ending::CrLf;
    QTest::newRow("raw") << Port::Raw << SimReceiver::Ending::Cr;
    QTest::newRow("telnet(rfc2217) over TLS") << Port::Tls << SimReceiver::Ending::Cr;
}

// Every byte reaches the receiver as sent, 13 and 255 included, and every reply comes back
// as the receiver wrote it: no CR NUL, no doubled 255, no telnet command inside, also what
// the drain takes.
void TestNetwork::commandsArriveAsOnALocalPort()
{
    QFETCH(Port, port);
    QFETCH(SimReceiver::Ending, ending);
    SimReceiver::Options receiver;
    receiver.replyText = "OK\xff";
    receiver.ending = ending;
    NetworkFixture panel(receiver, serverOptions(*m_certificates));
    QVERIFY(panel.started);
    panel.openWindow(portNameFor(port, panel, *m_certificates));
    QCOMPARE(panel.messages, QStringList());
    QVERIFY(panel.serial.isOpen());

    runEveryCommand(*panel.window);

    QVERIFY(panel.sim.waitForBytes(int(EveryCommandBytes.size()), 3000));
    QCOMPARE(panel.sim.receivedBytes(), EveryCommandBytes);
    QCOMPARE(panel.serial.replies, QByteArrayList(EveryCommandReplies, "OK\xff"));
    // The reply to the AM name is not awaited: the once-a-second drain takes it, line end
    // and all.
    const QByteArray lineEnd = ending == SimReceiver::Ending::Cr ? "\r" : "\r\n";
    AWAIT_COMPARE(panel.serial.drained, "OK\xff" + lineEnd);
    QCOMPARE(panel.messages, QStringList());
}

void TestNetwork::setsTheFarLine_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<speed_t>("speed");
    QTest::addColumn<tcflag_t>("frame"); // data bits, parity and stop bits
    QTest::newRow("telnet(rfc2217) sets 38400 8N1")
        << Port::Telnet << speed_t(B38400) << tcflag_t(CS8);
    QTest::newRow("raw leaves ser2net's 9600 8N2")
        << Port::Raw << speed_t(B9600) << tcflag_t(CS8 | CSTOPB);
}

// ser2net, configured for 9600 8N2, sets that when a client connects; over telnet the panel
// then sets 38400 8N1 without flow control, as on a local port. The line starts at 1200
// baud, so that neither speed is the one it had. (A pseudo-terminal keeps 8 data bits and
// no parity whatever it is told; that ser2net took those is its answer, checked on open.)
void TestNetwork::setsTheFarLine()
{
    QFETCH(Port, port);
    QFETCH(speed_t, speed);
    QFETCH(tcflag_t, frame);
    Ser2net::Options server;
    server.lineSettings = "9600n82";
    NetworkFixture panel({}, server);
    QVERIFY(panel.started);
    termios line{};
    QVERIFY(panel.sim.lineSettings(&line));
    cfsetspeed(&line, B1200);
    QVERIFY(panel.sim.setLineSettings(line));
    panel.openWindow(portNameFor(port, panel, *m_certificates));
    QVERIFY(panel.serial.isOpen());

    // ser2net sets its own settings once it has taken the connection, which over raw TCP
    // may be a moment after the panel's open returned.
    const auto speedNow = [&] { return panel.sim.lineSettings(&line) ? cfgetospeed(&line) : 0; };
    AWAIT_COMPARE(speedNow(), speed);
    QCOMPARE(cfgetispeed(&line), speed);
    QCOMPARE(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), frame);
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

void TestNetwork::openFailuresSayWhy_data()
{
    QTest::addColumn<QString>("name"); // %1: a port nobody listens on, %2: a web server
    QTest::addColumn<QString>("says");

    QTest::newRow("nobody listens") << "rfc2217://127.0.0.1:%1"
                                    << "Nobody takes connections at \"rfc2217://127.0.0.1:";
    QTest::newRow("a web server") << "rfc2217://127.0.0.1:%2"
                                  << "did not answer as a telnet server";
    QTest::newRow("name not found") << "rfc2217://no-such-radio.invalid:2000"
                                    << "was not found";
    QTest::newRow("TLS, certificate of another authority") << "tls:other"
                                                           << "The encrypted connection to";
    QTest::newRow("TLS, no such authority file") << "tls:missing"
                                                 << "could not be read";
    QTest::newRow("no port number") << "socket://127.0.0.1"
                                    << "Write rfc2217://HOST:PORT";
    QTest::newRow("host and port without a scheme") << "127.0.0.1:2000"
                                                    << "write rfc2217://127.0.0.1:2000";
}

// "COM Interface Error" with the network's cause and what to do; the port stays closed.
void TestNetwork::openFailuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    NetworkFixture panel({}, serverOptions(*m_certificates));
    QVERIFY(panel.started);
    const WebServer web;
    QVERIFY(web.port != 0);
    if (name == "tls:other")
        name = panel.ser2net.tlsName(m_certificates->otherAuthority);
    else if (name == "tls:missing")
        name = panel.ser2net.tlsName(m_certificateDir.filePath("none.pem"));
    else
        name = name.replace("%1", QString::number(Ser2net::freePort()))
                   .replace("%2", QString::number(web.port));
    panel.openWindow(name);

    QCOMPARE(panel.messages.size(), 1);
    QVERIFY2(panel.messages.first().startsWith("COM Interface Error\n\n"),
             qPrintable(panel.messages.first()));
    QVERIFY2(panel.messages.first().contains(says), qPrintable(panel.messages.first()));
    QVERIFY(!panel.serial.isOpen());
    QVERIFY(panel.sim.receivedBytes().isEmpty());
    // The message gone, the port box's hint still says why.
    const QString cause = panel.messages.first().section("\n\n", 1).section('\n', 0, 0);
    const QString hint = panel.window->portBox()->accessibleDescription();
    QVERIFY2(hint.contains(cause), qPrintable(hint));
}

// A host that takes no connection is given up after the open's time-out, and the window
// gets its passes all the while.
void TestNetwork::givesUpOnAHostThatDoesNotAnswer()
{
    const SilentHost host;
    QVERIFY(host.port != 0);
    SerialPortLibrary serial;
    QElapsedTimer sincePass;
    qint64 longestGap = 0;
    int passes = 0;
    serial.setWaitPass(
        [&] {
            if (sincePass.isValid())
                longestGap = std::max(longestGap, sincePass.elapsed());
            sincePass.start();
            ++passes;
        },
        15);
    QElapsedTimer took;
    took.start();

    const QByteArray name = "rfc2217://127.0.0.1:" + QByteArray::number(host.port);
    QCOMPARE(serial.OPENCOM(SerialLibrary::connectString(QString::fromLatin1(name)).toUtf8()),
             int16_t(0));

    QVERIFY2(took.elapsed() < 8000, qPrintable(QString("took %1 ms").arg(took.elapsed())));
    QVERIFY2(longestGap <= 50, qPrintable(QString("%1 ms without a pass").arg(longestGap)));
    QVERIFY(passes >= 50);
    OpenFailure failure = *serial.lastOpenFailure();
    failure.portName = QString::fromLatin1(name);
    QVERIFY2(OpenFailureText::text(failure).contains("did not answer within 5 seconds"),
             qPrintable(OpenFailureText::text(failure)));
}

// ser2net ends in the middle of a memory run: no read waits for its time-out from then on
// (the slots left would cost 300 ms for each of their three replies on top of their pauses,
// 20 slots' pauses alone take some 6 s), nothing spins, the port shows "Gone", and "Open"
// connects again once ser2net is back, by itself or on "Open".
void TestNetwork::ser2netEndedDuringARun_data()
{
    QTest::addColumn<bool>("pressOpen");
    QTest::newRow("by itself") << false;
    QTest::newRow("Open") << true;
}

void TestNetwork::ser2netEndedDuringARun()
{
    QFETCH(bool, pressOpen);
    NetworkFixture panel;
    QVERIFY(panel.started);
    panel.openWindow(panel.ser2net.telnetName());
    QVERIFY(panel.serial.isOpen());
    PanelWindow &window = *panel.window;
    SlotGrid &fm = window.slotGrid(Band::FM);
    for (int index = 0; index < 20; ++index)
        fm.frequencyBox(index)->setText(QString::number(88000 + 100 * index));
    const qint64 server = panel.ser2net.processId();
    std::thread ending([&] {
        if (panel.sim.waitForCommands(3, 5000))
            ::kill(pid_t(server), SIGKILL);
    });

    QElapsedTimer took;
    took.start();
    window.memoryButton(Band::FM)->click();
    ending.join();
    QVERIFY2(took.elapsed() < 9000, qPrintable(QString("took %1 ms").arg(took.elapsed())));
    QVERIFY(!panel.serial.isOpen());
    QVERIFY(panel.sim.commands().size() < 20);
    AWAIT_VERIFY2(window.portBox()->toolTip().contains("Gone"),
                  qPrintable(window.portBox()->toolTip()));

    const double cpuBefore = processCpuMs();
    QTest::qWait(1000);
    QVERIFY2(processCpuMs() - cpuBefore < 250,
             qPrintable(QString("%1 ms of CPU in a second").arg(processCpuMs() - cpuBefore)));

    QString error;
    QVERIFY2(panel.ser2net.restart(&error), qPrintable(error));
    if (pressOpen) {
        window.openButton()->click();
        QVERIFY(panel.serial.isOpen());
    } else {
        // The panel looks once a second.
        AWAIT_VERIFY_WITH_TIMEOUT(panel.serial.isOpen(), 2600);
    }
    // The run that lost its port said once which memories it did not write; nothing else.
    QCOMPARE(panel.messages.size(), 1);
    // The slot whose bytes were all out when the server went counts as sent, unanswered.
    QVERIFY2(panel.messages.first().contains(QRegularExpression("The FM memories \\d+ to 20 "
                                                                "were not sent\\.")) &&
                 panel.messages.first().contains("went away"),
             qPrintable(panel.messages.first()));
    const qsizetype before = panel.sim.receivedBytes().size();
    QTest::keyClick(window.slider(propertyNumber("volume")), Qt::Key_Left);
    QVERIFY(panel.sim.waitForBytes(int(before) + 6, 2000));
    QVERIFY(panel.sim.receivedBytes().endsWith(propertyBytes("volume", "62")));
    QVERIFY(!window.portBox()->toolTip().contains("Gone"));
}

// ser2net gone and its host no longer answering (each look for the port waits for the
// connection): what the user types meanwhile reaches the boxes clicked, whole and in order.
void TestNetwork::typingWhileAGonePortIsLookedForIsKept()
{
    if (!onDisplay())
        QSKIP("keys wait in the window system's queue only on a display: see the _xcb run");
    NetworkFixture panel;
    QVERIFY(panel.started);
    panel.openWindow(panel.ser2net.telnetName());
    QVERIFY(panel.serial.isOpen());
    PanelWindow &window = *panel.window;
    QVERIFY(showActive(window));
    const quint16 port = panel.ser2net.telnetPort();
    panel.ser2net.kill();
    const SilentHost host(port);
    QVERIFY(host.port == port);
    AWAIT_VERIFY(window.portBox()->toolTip().contains("Gone"));

    SlotGrid &fm = window.slotGrid(Band::FM);
    QStringList typed;
    User user;
    for (int index = 0; index < 5; ++index) {
        typed << QStringLiteral("B1%1abcdef").arg(index + 1);
        user.act(moveToCentre(fm.nameBox(index)) +
                 QStringList{"click", "1", "type", "--delay", "60", typed.last()});
        // The window's events run meanwhile, the looks for the port among them.
        AWAIT_VERIFY_WITH_TIMEOUT(user.done(), 10000);
    }

    for (int index = 0; index < 5; ++index)
        AWAIT_COMPARE(fm.nameBox(index)->text(), typed.at(index));
    QVERIFY(window.portBox()->toolTip().contains("Gone"));
}

// Closing the window while a connection waits for a host that does not answer ends the
// program at once, the files saved, with no message about the open it gave up.
void TestNetwork::closeDuringAConnectEndsAtOnce()
{
    if (!onDisplay())
        QSKIP("keys wait in the window system's queue only on a display: see the _xcb run");
    NetworkFixture panel;
    QVERIFY(panel.started);
    panel.openWindow(panel.ser2net.telnetName());
    PanelWindow &window = *panel.window;
    QVERIFY(showActive(window));
    window.slotGrid(Band::AM).nameBox(0)->setText("kept");
    const SilentHost host;
    QVERIFY(host.port != 0);
    window.portBox()->setText(QStringLiteral("rfc2217://127.0.0.1:%1").arg(host.port));

    User user;
    user.act(QStringList{"sleep", "0.7", "key", "ctrl+q"});
    QElapsedTimer took;
    took.start();
    window.openButton()->click();
    AWAIT_VERIFY(window.isShutDown());
    user.finish();

    qInfo("closed %lld ms after Open", took.elapsed());
    QVERIFY2(took.elapsed() < 2000, qPrintable(QString("%1 ms").arg(took.elapsed())));
    QVERIFY(!window.isVisible());
    QCOMPARE(panel.messages, QStringList());
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().contains("\r\nkept\r\n"));
}

// ser2net ends in the middle of an AM slot's name, which leaves the receiver inside that
// command. After healing, the rerun's first slot is taken whole as its own command, not as the
// rest of the cut name; the cut slot holds what had reached the receiver.
void TestNetwork::rerunAfterACutSlotIsTakenWhole()
{
    NetworkFixture panel;
    QVERIFY(panel.started);
    panel.openWindow(panel.ser2net.telnetName());
    QVERIFY(panel.serial.isOpen());
    PanelWindow &window = *panel.window;
    SlotGrid &am = window.slotGrid(Band::AM);
    for (int index = 0; index < 5; ++index) {
        am.frequencyBox(index)->setText("531");
        am.nameBox(index)->setText("Station");
    }
    // Three whole slots, then the fourth's letter, number, frequency and part of its name.
    const QByteArray slot = "m1\r531\rStation\r";
    const int cutAt = int(3 * slot.size() + QByteArray("m4\r531\rSta").size());
    const qint64 server = panel.ser2net.processId();
    std::thread ending([&] {
        if (panel.sim.waitForBytes(cutAt, 10000))
            ::kill(pid_t(server), SIGKILL);
    });
    window.memoryButton(Band::AM)->click();
    ending.join();
    QVERIFY(!panel.serial.isOpen());
    QString error;
    QVERIFY2(panel.ser2net.restart(&error), qPrintable(error));
    AWAIT_VERIFY(panel.serial.isOpen());
    const int before = int(panel.sim.commands().size());

    window.memoryButton(Band::AM)->click();

    AWAIT_VERIFY(panel.sim.commands().size() >= before + 5);
    QList<SimReceiver::Command> commands = panel.sim.commands();
    // The cut slot, closed: its name as far as it had come.
    const SimReceiver::Command cut = commands.at(before);
    QCOMPARE(cut.letter, 'm');
    QCOMPARE(cut.lines.value(0), QByteArray("4"));
    QVERIFY2(cut.lines.value(2).startsWith("Sta") &&
                 QByteArray("Statio").startsWith(cut.lines.value(2)),
             cut.lines.value(2).constData());
    // Then the rerun, slot by slot, whole.
    const QList<SimReceiver::Command> rerun = commands.mid(commands.size() - 5);
    for (int index = 0; index < 5; ++index) {
        QCOMPARE(rerun.at(index).letter, 'm');
        QCOMPARE(rerun.at(index).lines,
                 (QByteArrayList{QByteArray::number(index + 1), "531", "Station"}));
    }
}

enum class Break { Ser2netRestarted, ProxyCut, PathFrozen };
Q_DECLARE_METATYPE(Break)

void TestNetwork::healsAfterABreak_data()
{
    QTest::addColumn<Break>("what");
    QTest::addColumn<bool>("kickOldUser");
    QTest::newRow("ser2net restarted") << Break::Ser2netRestarted << false;
    QTest::newRow("ser2net restarted, kickolduser") << Break::Ser2netRestarted << true;
    QTest::newRow("proxy cut") << Break::ProxyCut << false;
    QTest::newRow("path frozen") << Break::PathFrozen << false;
}

// The path to ser2net breaks while the panel is idle: the port box shows it gone within
// seconds, and once the path is back the panel opens the port again by itself. (A frozen
// path is let go once the panel shows it gone.) The times are printed.
void TestNetwork::healsAfterABreak()
{
    QFETCH(Break, what);
    QFETCH(bool, kickOldUser);
    Ser2net::Options server;
    server.kickOldUser = kickOldUser;
    NetworkFixture panel({}, server);
    QVERIFY(panel.started);
    const QString target = QString::number(panel.ser2net.telnetPort());
    auto proxy = std::make_unique<HostileServer>(QStringList{"proxy", target});
    QVERIFY(proxy->port != 0);
    const quint16 proxyPort = proxy->port;
    panel.openWindow(what == Break::Ser2netRestarted ? panel.ser2net.telnetName() : proxy->name());
    QVERIFY(panel.serial.isOpen());
    PanelWindow &window = *panel.window;
    const auto goneShown = [&] { return window.portBox()->toolTip().contains("Gone"); };
    // A port back at once is opened again in the same look that finds it gone: the box
    // shows "Gone" for no longer than that look.
    const auto gone = [&] { return goneShown() || !panel.serial.isOpen(); };
    QTest::qWait(1500);
    QVERIFY(!gone());

    QElapsedTimer clock;
    clock.start();
    QString error;
    switch (what) {
    case Break::Ser2netRestarted:
        panel.ser2net.kill();
        QVERIFY2(panel.ser2net.restart(&error), qPrintable(error));
        break;
    case Break::ProxyCut:
        proxy.reset();
        proxy = std::make_unique<HostileServer>(
            QStringList{"proxy", target, "0", QString::number(proxyPort)});
        QCOMPARE(proxy->port, proxyPort);
        break;
    case Break::PathFrozen:
        QCOMPARE(::kill(pid_t(proxy->process.processId()), SIGSTOP), 0);
        break;
    }
    AWAIT_VERIFY_WITH_TIMEOUT(gone(), 8000);
    const qint64 goneMs = clock.elapsed();
    if (what == Break::PathFrozen)
        ::kill(pid_t(proxy->process.processId()), SIGCONT);
    AWAIT_VERIFY_WITH_TIMEOUT(!gone(), 8000);
    const qint64 reopenedMs = clock.elapsed();

    qInfo("gone shown after %lld ms, reopened after %lld ms", goneMs, reopenedMs);
    const qsizetype before = panel.sim.receivedBytes().size();
    QTest::keyClick(window.slider(propertyNumber("volume")), Qt::Key_Left);
    QVERIFY(panel.sim.waitForBytes(int(before) + 6, 3000));
    QVERIFY(panel.sim.receivedBytes().endsWith(propertyBytes("volume", "62")));
}

// ser2net gives the port to the newest client and closes the old one's connection as cleanly
// as a restart would. The panel whose port another client took heals once at most: lost
// again at once, it leaves the port to the other and says so, rather than the two taking it
// from each other every second. "Open" takes it back, for good.
void TestNetwork::leavesThePortToTheClientThatTookIt()
{
    Ser2net::Options server;
    server.kickOldUser = true;
    NetworkFixture panel({}, server);
    QVERIFY(panel.started);
    panel.openWindow(panel.ser2net.telnetName());
    QVERIFY(panel.serial.isOpen());
    PanelWindow &window = *panel.window;
    const auto takenShown = [&] {
        return window.portBox()->toolTip().contains("Taken by another client") &&
               window.portBox()->accessibleDescription().contains("Taken by another client");
    };

    // The other client looks for its lost port once a second, as a panel does.
    SerialPortLibrary other;
    QVERIFY(other.OPENCOM(SerialLibrary::connectString(panel.ser2net.telnetName()).toLatin1()) !=
            0);
    bool panelHeld = true;
    bool otherHeld = true;
    int takeOvers = 0;
    QElapsedTimer sinceLook;
    sinceLook.start();
    const auto watch = [&](int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        int seen = 0;
        while (clock.elapsed() < milliseconds) {
            QTest::qWait(20);
            if (!other.isOpen() && sinceLook.elapsed() >= ControlPanel::DrainIntervalMs) {
                other.reopenIfBack();
                sinceLook.restart();
            }
            for (auto [held, open] : {std::pair{&panelHeld, panel.serial.isOpen()},
                                      std::pair{&otherHeld, other.isOpen()}}) {
                seen += *held && !open;
                *held = open;
            }
        }
        return seen;
    };
    takeOvers = watch(4000);
    const int takeOversLater = watch(4000);
    qInfo("take-overs: %d in the first 4 s, %d in the next 4 s", takeOvers, takeOversLater);
    QCOMPARE(takeOversLater, 0);
    QVERIFY(takeOvers <= 3);
    QVERIFY(other.isOpen());
    QVERIFY(!panel.serial.isOpen());
    QVERIFY(takenShown());

    QTest::mouseClick(window.openButton(), Qt::LeftButton);
    watch(4000);
    QCOMPARE(watch(3000), 0);
    QVERIFY(panel.serial.isOpen());
    QVERIFY(!other.isOpen());
    QVERIFY(!takenShown());
    const qsizetype before = panel.sim.receivedBytes().size();
    QTest::keyClick(window.slider(propertyNumber("volume")), Qt::Key_Left);
    QVERIFY(panel.sim.waitForBytes(int(before) + 6, 3000));
    QVERIFY(panel.sim.receivedBytes().endsWith(propertyBytes("volume", "62")));
}

QTEST_MAIN(TestNetwork)
#include "test_network.moc"
