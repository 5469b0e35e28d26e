#include "pseudoterminal.h"
#include "serialportlibrary.h"

#include <QElapsedTimer>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

// The library against a real tty: the slave side of a pseudo-terminal, with the test playing
// the receiver on the master side.
class TestSerialPortLibrary : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheLineSettings_data();
    void opensWithTheLineSettings();
    void sendsBytesInCallOrder();
    void readsReplies_data();
    void readsReplies();
    void countsAndTakesReceivedBytes_data();
    void countsAndTakesReceivedBytes();
    void countsAtMost32767Bytes();
    void isHarmlessWithoutAPort_data();
    void isHarmlessWithoutAPort();
    void closesWhenTheFarEndHangsUpDuringARead();
    void closesWhenTheFarEndHangsUpBetweenCalls();
    void pausesOnlyAfterTheByteIsOnTheLine();
    void reopensWithoutClosingFirst_data();
    void reopensWithoutClosingFirst();
    void failsToOpen_data();
    void failsToOpen();
};

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
constexpr int ReadTimeoutMs = 300;

// One move of the receiver: at `atMs` after the start it sends `bytes`, or hangs up.
struct Step
{
    int atMs = 0;
    QByteArray bytes;
    bool hangUp = false;
};
using Script = QList<Step>;

// Plays a script on the master side from its own thread while the test calls the library.
class FarEnd
{
public:
    FarEnd(PseudoTerminal &pty, const Script &script)
        : worker([&pty, script] {
              const auto start = Clock::now();
              for (const Step &step : script) {
                  std::this_thread::sleep_until(start + Ms(step.atMs));
                  if (step.hangUp)
                      pty.hangUp();
                  else
                      pty.send(step.bytes);
              }
          })
    {
    }
    ~FarEnd() { worker.join(); }

private:
    std::thread worker;
};

// The library set up as the panel does it: time base started, read time-out set. Declared
// after a test's pseudo-terminals, it closes the port while their masters still hold the tty
// number, so that no other process is given that number while the lock file is still there.
class Library : public SerialPortLibrary
{
public:
    Library()
    {
        TIMEINIT();
        TIMEOUTS(ReadTimeoutMs);
    }
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// INBUFFER once `count` bytes are in, or what it says after a second of waiting.
int16_t waitForReceived(SerialLibrary &serial, int count)
{
    QElapsedTimer waited;
    waited.start();
    int16_t received = serial.INBUFFER();
    while (received < count && waited.elapsed() < 1000) {
        serial.DELAY(5);
        received = serial.INBUFFER();
    }
    return received;
}

} // namespace

Q_DECLARE_METATYPE(Script)

void TestSerialPortLibrary::opensWithTheLineSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<uint>("speedBefore");
    QTest::addColumn<uint>("controlBefore");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<uint>("control");

    // A fresh pseudo-terminal already says 38400 8N1, so each row starts from other settings,
    // flow control included. A pseudo-terminal always keeps 8 data bits without parity, so
    // the rows differ in speed and stop bits.
    QTest::newRow("38400 8N1") << QByteArray("38400,N,8,1") << uint(B9600)
                               << uint(CS8 | CSTOPB | CRTSCTS) << uint(B38400) << uint(CS8);
    QTest::newRow("9600 8N2") << QByteArray("9600,N,8,2") << uint(B38400) << uint(CS8 | CRTSCTS)
                              << uint(B9600) << uint(CS8 | CSTOPB);
}

void TestSerialPortLibrary::opensWithTheLineSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(uint, speedBefore);
    QFETCH(uint, controlBefore);
    PseudoTerminal pty;
    Library serial;
    QVERIFY(pty.isOpen());
    pty.setLineSettings(speedBefore, controlBefore, IXON | IXOFF);

    QVERIFY(serial.OPENCOM(pty.connectString(settings)) != 0);

    const termios line = pty.lineSettings();
    QTEST(uint(cfgetospeed(&line)), "speed");
    QTEST(uint(cfgetispeed(&line)), "speed");
    QTEST(uint(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)), "control");
    QCOMPARE(line.c_iflag & (IXON | IXOFF), 0u);
}

void TestSerialPortLibrary::sendsBytesInCallOrder()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    QByteArray sent;
    for (int value = 0; value < 256; ++value)
        sent += char(value);
    for (int value = 255; value >= 0; --value)
        sent += char(value);

    for (const char byte : sent)
        serial.SENDBYTE(int16_t(uchar(byte)));

    QCOMPARE(pty.receive(sent.size(), 2000), sent);
}

void TestSerialPortLibrary::readsReplies_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("pauseBetweenReadsMs");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<bool>("lineEnded");

    const QByteArrayList okTwo{"ok", "two"};
    QTest::newRow("CR") << Script{{0, "ok\r"}} << 0 << QByteArrayList{"ok"} << true;
    QTest::newRow("LF") << Script{{0, "ok\n"}} << 0 << QByteArrayList{"ok"} << true;
    QTest::newRow("CR LF") << Script{{0, "ok\r\n"}, {50, "two\r"}} << 0 << okTwo << true;
    QTest::newRow("CR LF, LF late")
        << Script{{0, "ok\r"}, {50, "\n"}, {100, "two\r"}} << 0 << okTwo << true;
    QTest::newRow("CR LF, LF late, next read after it")
        << Script{{0, "ok\r"}, {50, "\n"}, {150, "two\r"}} << 100 << okTwo << true;
    QTest::newRow("CR CR is an empty reply")
        << Script{{0, "a\r\rb\r"}} << 0 << QByteArrayList{"a", "", "b"} << true;
    QTest::newRow("two replies at once") << Script{{0, "ok\rtwo\r"}} << 0 << okTwo << true;
    QTest::newRow("reply in two pieces")
        << Script{{0, "o"}, {50, "k\r"}} << 0 << QByteArrayList{"ok"} << true;
    QTest::newRow("8-bit bytes") << Script{{0, QByteArray("\xe9\0\xff\r", 4)}} << 0
                                 << QByteArrayList{QByteArray("\xe9\0\xff", 3)} << true;
    QTest::newRow("no line end") << Script{{0, "o"}, {50, "k"}} << 0 << QByteArrayList{"ok"}
                                 << false;
    QTest::newRow("silence") << Script{} << 0 << QByteArrayList{""} << false;
}

void TestSerialPortLibrary::readsReplies()
{
    QFETCH(Script, script);
    QFETCH(int, pauseBetweenReadsMs);
    QFETCH(QByteArrayList, replies);
    QFETCH(bool, lineEnded);
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);

    QByteArrayList read;
    QList<qint64> durations;
    {
        FarEnd receiver(pty, script);
        for (int i = 0; i < replies.size(); ++i) {
            if (i > 0)
                serial.DELAY(pauseBetweenReadsMs);
            QElapsedTimer call;
            call.start();
            read += serial.READSTRING();
            durations += call.elapsed();
        }
    }

    QCOMPARE(read, replies);
    for (const qint64 ms : durations) {
        if (lineEnded)
            QVERIFY2(ms < ReadTimeoutMs * 2 / 3, qPrintable(QString::number(ms)));
        else
            QVERIFY2(ms >= ReadTimeoutMs * 9 / 10 && ms < ReadTimeoutMs + 500,
                     qPrintable(QString::number(ms)));
    }
    QVERIFY(serial.isOpen());
}

void TestSerialPortLibrary::countsAndTakesReceivedBytes_data()
{
    QTest::addColumn<QByteArray>("takenReply");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain bytes") << QByteArray() << QByteArray("ab") << QByteArray("ab");
    QTest::newRow("8-bit and zero bytes")
        << QByteArray() << QByteArray("\xff\0\x80", 3) << QByteArray("\xff\0\x80", 3);
    QTest::newRow("LF that ends the reply taken before")
        << QByteArray("ok\r") << QByteArray("\nxy") << QByteArray("xy");
    QTest::newRow("LF after a reply that ended in LF")
        << QByteArray("ok\n") << QByteArray("\nxy") << QByteArray("\nxy");
}

void TestSerialPortLibrary::countsAndTakesReceivedBytes()
{
    QFETCH(QByteArray, takenReply);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, bytes);
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    if (!takenReply.isEmpty()) {
        pty.send(takenReply);
        QCOMPARE(serial.READSTRING(), QByteArray("ok"));
    }

    pty.send(sent);

    QCOMPARE(waitForReceived(serial, int(bytes.size())), int16_t(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QCOMPARE(serial.READBYTE(), int16_t(uchar(bytes[i])));
        QCOMPARE(serial.INBUFFER(), int16_t(bytes.size() - i - 1));
    }
    QCOMPARE(serial.READBYTE(), int16_t(0));
    QCOMPARE(serial.INBUFFER(), int16_t(0));
}

void TestSerialPortLibrary::countsAtMost32767Bytes()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    QByteArray sent;
    for (int i = 0; i < 40000; ++i)
        sent += char('a' + i % 26);

    QByteArray taken;
    {
        FarEnd receiver(pty, Script{{0, sent}});
        QCOMPARE(waitForReceived(serial, 32767), int16_t(32767));
        QElapsedTimer draining;
        draining.start();
        while (taken.size() < sent.size() && draining.elapsed() < 5000) {
            if (serial.INBUFFER() > 0)
                taken += char(serial.READBYTE());
        }
    }

    QCOMPARE(taken, sent);
    QCOMPARE(serial.INBUFFER(), int16_t(0));
}

void TestSerialPortLibrary::isHarmlessWithoutAPort_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("routine");

    for (const char *state : {"never opened", "closed", "device gone"}) {
        for (const char *routine : {"SENDBYTE", "READSTRING", "INBUFFER", "READBYTE", "CLOSECOM"})
            QTest::addRow("%s, %s", state, routine) << QString(state) << QString(routine);
    }
}

void TestSerialPortLibrary::isHarmlessWithoutAPort()
{
    QFETCH(QString, state);
    QFETCH(QString, routine);
    PseudoTerminal pty;
    Library library;
    if (state != QLatin1String("never opened"))
        QVERIFY(library.OPENCOM(pty.connectString()) != 0);
    if (state == QLatin1String("closed"))
        library.CLOSECOM();
    if (state == QLatin1String("device gone"))
        pty.hangUp();

    QElapsedTimer call;
    call.start();
    if (routine == QLatin1String("SENDBYTE"))
        library.SENDBYTE(65);
    else if (routine == QLatin1String("READSTRING"))
        QCOMPARE(library.READSTRING(), QByteArray());
    else if (routine == QLatin1String("INBUFFER"))
        QCOMPARE(library.INBUFFER(), int16_t(0));
    else if (routine == QLatin1String("READBYTE"))
        QCOMPARE(library.READBYTE(), int16_t(0));
    else
        library.CLOSECOM();

    QVERIFY2(call.elapsed() <= ReadTimeoutMs + 200, qPrintable(QString::number(call.elapsed())));
    QVERIFY(!library.isOpen());
    if (state == QLatin1String("closed"))
        QCOMPARE(pty.receive(1, 50), QByteArray());
}

void TestSerialPortLibrary::closesWhenTheFarEndHangsUpDuringARead()
{
    PseudoTerminal pty;
    PseudoTerminal pluggedIn;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);

    QByteArray reply;
    double wallMs = 0;
    double cpuMs = 0;
    {
        FarEnd receiver(pty, Script{{0, "par"}, {50, {}, true}});
        const double cpuBefore = processCpuMs();
        QElapsedTimer call;
        call.start();
        reply = serial.READSTRING();
        wallMs = call.nsecsElapsed() / 1e6;
        cpuMs = processCpuMs() - cpuBefore;
    }

    QCOMPARE(reply, QByteArray("par"));
    QVERIFY2(wallMs <= ReadTimeoutMs + 100, qPrintable(QString::number(wallMs)));
    QVERIFY2(cpuMs < wallMs / 4,
             qPrintable(QStringLiteral("%1 ms CPU in %2 ms").arg(cpuMs).arg(wallMs)));
    QVERIFY(!serial.isOpen());
    QElapsedTimer again;
    again.start();
    QCOMPARE(serial.READSTRING(), QByteArray());
    QVERIFY(again.elapsed() < 50);

    // Plugged in again and reopened: the loss of the old device must not close the new one.
    QVERIFY(serial.OPENCOM(pluggedIn.connectString()) != 0);
    QTest::qWait(50);
    QVERIFY(serial.isOpen());
}

// The window's event loop runs between the routines and reads the port meanwhile.
void TestSerialPortLibrary::closesWhenTheFarEndHangsUpBetweenCalls()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);

    pty.hangUp();
    const double cpuBefore = processCpuMs();
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(200);
    const double wallMs = idle.nsecsElapsed() / 1e6;
    const double cpuMs = processCpuMs() - cpuBefore;

    QVERIFY(!serial.isOpen());
    QVERIFY2(cpuMs < wallMs / 4,
             qPrintable(QStringLiteral("%1 ms CPU in %2 ms").arg(cpuMs).arg(wallMs)));
}

void TestSerialPortLibrary::pausesOnlyAfterTheByteIsOnTheLine()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    QByteArray arrived;
    Clock::time_point arrivedAt;
    std::thread receiver([&] {
        arrived = pty.receive(1, 2000);
        arrivedAt = Clock::now();
    });

    serial.SENDBYTE(65);
    const Clock::time_point pauseStart = Clock::now();
    serial.DELAY(200);
    const Clock::time_point pauseEnd = Clock::now();
    receiver.join();

    QCOMPARE(arrived, QByteArray("A"));
    QVERIFY(pauseEnd - pauseStart >= Ms(200));
    QVERIFY2(arrivedAt < pauseEnd - Ms(150),
             qPrintable(QStringLiteral("byte arrived %1 ms into the pause")
                            .arg(std::chrono::duration_cast<Ms>(arrivedAt - pauseStart).count())));
}

void TestSerialPortLibrary::reopensWithoutClosingFirst_data()
{
    QTest::addColumn<bool>("sameDevice");

    QTest::newRow("same device") << true;
    QTest::newRow("other device") << false;
}

void TestSerialPortLibrary::reopensWithoutClosingFirst()
{
    QFETCH(bool, sameDevice);
    PseudoTerminal first;
    PseudoTerminal second;
    PseudoTerminal &last = sameDevice ? first : second;
    Library serial;
    QVERIFY(serial.OPENCOM(first.connectString()) != 0);

    QVERIFY(serial.OPENCOM(last.connectString()) != 0);

    serial.SENDBYTE('x');
    QCOMPARE(last.receive(1, 1000), QByteArray("x"));
    last.send("ok\r");
    QCOMPARE(serial.READSTRING(), QByteArray("ok"));
    if (!sameDevice) {
        first.send("old\r");
        QCOMPARE(serial.READSTRING(), QByteArray());
        QCOMPARE(first.receive(1, 50), QByteArray());
    }
}

void TestSerialPortLibrary::failsToOpen_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("missingDevice");
    QTest::addColumn<bool>("heldElsewhere");

    QTest::newRow("missing device") << QByteArray("38400,N,8,1") << true << false;
    QTest::newRow("settings of the wrong shape") << QByteArray("38400,N,8") << false << false;
    QTest::newRow("device held by another program") << QByteArray("38400,N,8,1") << false << true;
}

// A failed OPENCOM leaves no port open, not even the one that was open before.
void TestSerialPortLibrary::failsToOpen()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, missingDevice);
    QFETCH(bool, heldElsewhere);
    PseudoTerminal before;
    PseudoTerminal target;
    SerialPortLibrary otherProgram;
    Library serial;
    if (heldElsewhere)
        QVERIFY(otherProgram.OPENCOM(target.connectString()) != 0);
    QVERIFY(serial.OPENCOM(before.connectString()) != 0);
    const QByteArray connectString = missingDevice ? "/dev/trelmo-no-such-device:" + settings
                                                   : target.connectString(settings.constData());

    QCOMPARE(serial.OPENCOM(connectString), int16_t(0));

    QVERIFY(!serial.isOpen());
    serial.SENDBYTE('x');
    QCOMPARE(before.receive(1, 50), QByteArray());
    QCOMPARE(target.receive(1, 50), QByteArray());
}

QTEST_GUILESS_MAIN(TestSerialPortLibrary)
#include "test_serialportlibrary.moc"
