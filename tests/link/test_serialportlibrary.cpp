#include "platformcode.h"
#include "pseudoterminal.h"
#include "receiverprotocol.h"
#include "serialportlibrary.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif

// The serial driver as the library meets it through the C library, watched by the test: the
// test's own tcdrain, poll, ppoll, read and ioctl count what the library asks for and pass
// it on. For a device that a test names, the serial flags are played here: a
// pseudo-terminal has none, as most on-board ports, so a USB adapter's driver is stood in for.
namespace Driver {

std::atomic<int> drains{0};
// Polls and reads made on the test's own thread while it counts.
thread_local bool countingLooks = false;
thread_local int looks = 0;
// Reads of a terminal on the test's own thread while it counts them.
thread_local bool countingTerminalReads = false;
thread_local int terminalReads = 0;

struct SerialFlags
{
    dev_t device = 0;
    int flags = 0;
    bool refuseChange = false;
    QList<int> changes; // the flags each change asked for
};
std::optional<SerialFlags> adapter;
std::atomic<int> changesElsewhere{0}; // changes asked of any other device

bool isAdapter(int fd)
{
    struct stat status
    {
    };
    return adapter && fstat(fd, &status) == 0 && status.st_rdev == adapter->device;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void noteLook()
{
    if (countingLooks)
        ++looks;
}

} // namespace Driver

extern "C" {

int tcdrain(int fd)
{
    static const auto real = Driver::next<int (*)(int)>("tcdrain");
    ++Driver::drains;
    return real(fd);
}

int poll(struct pollfd *fds, nfds_t count, int timeout)
{
    static const auto real = Driver::next<int (*)(pollfd *, nfds_t, int)>("poll");
    Driver::noteLook();
    return real(fds, count, timeout);
}

int ppoll(struct pollfd *fds, nfds_t count, const struct timespec *timeout, const sigset_t *mask)
{
    static const auto real =
        Driver::next<int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *)>("ppoll");
    Driver::noteLook();
    return real(fds, count, timeout, mask);
}

ssize_t read(int fd, void *data, size_t size)
{
    static const auto real = Driver::next<ssize_t (*)(int, void *, size_t)>("read");
    Driver::noteLook();
    if (Driver::countingTerminalReads && isatty(fd))
        ++Driver::terminalReads;
    return real(fd, data, size);
}

int ioctl(int fd, unsigned long request, ...) noexcept
{
    static const auto real = Driver::next<int (*)(int, unsigned long, void *)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
#ifdef Q_OS_LINUX
    if (request == TIOCGSERIAL && Driver::isAdapter(fd)) {
        *static_cast<serial_struct *>(argument) = serial_struct{};
        static_cast<serial_struct *>(argument)->flags = Driver::adapter->flags;
        return 0;
    }
    if (request == TIOCSSERIAL && Driver::isAdapter(fd)) {
        const int flags = static_cast<serial_struct *>(argument)->flags;
        Driver::adapter->changes.append(flags);
        if (Driver::adapter->refuseChange) {
            errno = EPERM;
            return -1;
        }
        Driver::adapter->flags = flags;
        return 0;
    }
    if (request == TIOCSSERIAL)
        ++Driver::changesElsewhere;
#endif
    return real(fd, request, argument);
}

} // extern "C"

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
    void closesWhenTheFarEndHangsUpBetweenCalls_data();
    void closesWhenTheFarEndHangsUpBetweenCalls();
    void bytesBetweenCallsWaitForTheDrain();
    void noPassWhileTheReplyComesWithinTheInterval();
    void pausesOnlyAfterTheByteIsOnTheLine();
    void reopensWithoutClosingFirst_data();
    void reopensWithoutClosingFirst();
    void failsToOpen_data();
    void failsToOpen();
    void drainsOnlyBeforeAPause_data();
    void drainsOnlyBeforeAPause();
    void waitsForRoomOnAFullLine_data();
    void waitsForRoomOnAFullLine();
    void stalledLineGivesUpTheCommand_data();
    void stalledLineGivesUpTheCommand();
    void takesHeldBytesWithoutASystemCallEach();
    void asksTheDriverForLowLatency_data();
    void asksTheDriverForLowLatency();
};

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
constexpr int ReadTimeoutMs = SerialLibrary::ReadTimeoutMs;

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

// Fills the line to the far end to the brim through filler. The terminal moves bytes on
// towards the far end a moment after a write, and makes room again; the line is full once it
// still refuses after a pause. Gives what went in, empty when the line would not fill.
QByteArray fillLine(int filler)
{
    QByteArray full;
    const QByteArray chunk(256, 'f');
    int refusals = 0;
    while (refusals < 3 && full.size() < 1024 * 1024) {
        const ssize_t n = ::write(filler, chunk.constData(), size_t(chunk.size()));
        if (n > 0) {
            full += chunk.left(n);
            refusals = 0;
            continue;
        }
        if (errno != EAGAIN)
            return {};
        ++refusals;
        std::this_thread::sleep_for(Ms(20));
    }
    return refusals == 3 ? full : QByteArray();
}

// Opens the library on the pseudo-terminal, the line then filled to the brim from a second
// descriptor opened before the library takes the device for itself. Gives what filled it,
// empty when that failed.
QByteArray openOnFullLine(const PseudoTerminal &pty, SerialPortLibrary &serial)
{
    const int filler = ::open(pty.slavePath().toLocal8Bit().constData(),
                              O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0)
        return {};
    const QByteArray full = serial.OPENCOM(pty.connectString()) != 0 ? fillLine(filler) : "";
    ::close(filler);
    return full;
}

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
void TestSerialPortLibrary::closesWhenTheFarEndHangsUpBetweenCalls_data()
{
    QTest::addColumn<QByteArray>("unread");
    QTest::newRow("quiet line") << QByteArray();
    QTest::newRow("bytes wait unread") << QByteArray("*\r\n*\r\n");
}

// Noticed from the event loop, with nothing read: the hang-up itself wakes the program.
void TestSerialPortLibrary::closesWhenTheFarEndHangsUpBetweenCalls()
{
    QFETCH(QByteArray, unread);
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    QTest::qWait(20);
    pty.send(unread);
    QTest::qWait(20);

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

// A receiver that talks between commands wakes nothing: no read of the line until the drain
// asks, and then every byte is there.
void TestSerialPortLibrary::bytesBetweenCallsWaitForTheDrain()
{
    SKIP_WITHOUT_LINUX_CODE("a watch for a hang-up alone");
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    Script chatter;
    for (int n = 0; n < 20; ++n)
        chatter << Step{10 * n, "*\r\n"};
    Driver::terminalReads = 0;
    Driver::countingTerminalReads = true;
    {
        const FarEnd receiver(pty, chatter);
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Driver::countingTerminalReads = false;
    QCOMPARE(Driver::terminalReads, 0);
    QVERIFY(serial.isOpen());
    QCOMPARE(waitForReceived(serial, 60), int16_t(60));
}

// A command that begins right after the window's events ran, and whose reply comes within the
// pass interval, runs no pass: nothing can wait for one yet.
void TestSerialPortLibrary::noPassWhileTheReplyComesWithinTheInterval()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    int passes = 0;
    // Long enough that a loaded machine's reply still comes within it.
    serial.setWaitPass([&] { ++passes; }, 1000);
    serial.windowServed();
    {
        const FarEnd receiver(pty, {{5, "OK\r"}});
        serial.beginCommand();
        serial.SENDBYTE('p');
        serial.READSTRING();
    }
    QCOMPARE(serial.replyCounts().answered, quint64(1));
    QCOMPARE(passes, 0);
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

void TestSerialPortLibrary::drainsOnlyBeforeAPause_data()
{
    QTest::addColumn<QString>("calls"); // S: SENDBYTE, R: READSTRING, D: DELAY
    QTest::addColumn<int>("drains");

    QTest::newRow("slider exchange") << "S R S S R S S S R" << 0;
    QTest::newRow("tune exchange") << "S R S S S S S S R" << 0;
    QTest::newRow("pause after a byte") << "S D" << 1;
    QTest::newRow("pause after two bytes") << "S S D" << 1;
    QTest::newRow("reply between the byte and the pause") << "S R D" << 1;
    QTest::newRow("a second pause with nothing sent since") << "S D D" << 1;
    QTest::newRow("pause with nothing sent") << "D" << 0;
    QTest::newRow("paced characters") << "S D S D S D S" << 3;
}

// A drain costs a millisecond or more on a USB adapter: only a pause needs one, so that it
// starts once the bytes before it have left.
void TestSerialPortLibrary::drainsOnlyBeforeAPause()
{
    QFETCH(QString, calls);
    QFETCH(int, drains);
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    const QStringList steps = calls.split(' ');
    pty.send(QByteArray("ok\r").repeated(int(steps.count("R"))));
    Driver::drains = 0;

    QByteArray sent;
    for (const QString &step : steps) {
        if (step == "S") {
            sent += char('a' + sent.size());
            serial.SENDBYTE(sent.back());
        } else if (step == "R") {
            QCOMPARE(serial.READSTRING(), QByteArray("ok"));
        } else {
            serial.DELAY(1);
        }
    }

    QCOMPARE(Driver::drains.load(), drains);
    QCOMPARE(pty.receive(sent.size(), 2000), sent);
}

void TestSerialPortLibrary::waitsForRoomOnAFullLine_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("stillOpen");

    QTest::newRow("reads again within the read time-out") << "reads after 50 ms" << true << true;
    QTest::newRow("reads nothing for longer") << "reads nothing" << false << true;
    QTest::newRow("device gone while the line is full") << "hangs up after 50 ms" << false << false;
}

// A receiver that stops reading fills the line until a write says "try again". That is not a
// lost device: the byte waits for room up to the read time-out, and the port stays open.
void TestSerialPortLibrary::waitsForRoomOnAFullLine()
{
    QFETCH(QString, receiver);
    QFETCH(bool, sent);
    QFETCH(bool, stillOpen);
    PseudoTerminal pty;
    Library serial;
    const QByteArray full = openOnFullLine(pty, serial);
    QVERIFY(!full.isEmpty());

    QByteArray received;
    std::thread far([&] {
        if (receiver == QLatin1String("reads after 50 ms")) {
            std::this_thread::sleep_for(Ms(50));
            received = pty.receive(full.size() + 1, 3000);
        } else if (receiver == QLatin1String("hangs up after 50 ms")) {
            std::this_thread::sleep_for(Ms(50));
            pty.hangUp();
        }
    });
    serial.SENDBYTE('A');
    far.join();

    QCOMPARE(serial.isOpen(), stillOpen);
    if (receiver == QLatin1String("reads nothing"))
        received = pty.receive(full.size() + 1, 1000);
    if (stillOpen)
        QCOMPARE(received, sent ? full + 'A' : full);
    if (stillOpen) {
        serial.SENDBYTE('B');
        QCOMPARE(pty.receive(1, 1000), QByteArray("B"));
    }
}

void TestSerialPortLibrary::stalledLineGivesUpTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("tune, a long frequency text") << "tune";
    QTest::newRow("AM memory, its pauses too") << "am memory";
    QTest::newRow("FM memory, events let run") << "fm memory";
}

// A receiver that has stopped reading: the first byte that finds no room for a whole read
// time-out gives up the rest of the command, its bytes, replies and pauses; one byte of every
// later text waiting 0.3 s would keep the window (and a close) waiting for minutes. The next
// command tries the line again, and goes out whole once the receiver reads again.
void TestSerialPortLibrary::stalledLineGivesUpTheCommand()
{
    QFETCH(QString, command);
    PseudoTerminal pty;
    Library serial;
    const QByteArray full = openOnFullLine(pty, serial);
    QVERIFY(!full.isEmpty());

    ReceiverProtocol protocol(serial);
    const QString text(40, QLatin1Char('1'));
    const StationSlot slot{[&] { return text; }, [&] { return text; }};
    int eventRuns = 0;
    QElapsedTimer took;
    took.start();
    if (command == QLatin1String("tune"))
        protocol.sendTune(text);
    else if (command == QLatin1String("am memory"))
        protocol.storeAmSlot(20, slot);
    else
        protocol.storeFmSlot(20, slot, [&] { ++eventRuns; });
    const qint64 elapsed = took.elapsed();
    // One read time-out for the stall, with room to spare; bytes of 40 characters waiting
    // 0.3 s each would take 12 s or more.
    QVERIFY2(elapsed < 4 * SerialLibrary::ReadTimeoutMs, qPrintable(QString::number(elapsed)));
    QVERIFY(serial.isOpen());
    QCOMPARE(eventRuns, command == QLatin1String("fm memory") ? 1 : 0);

    // Nothing of the given-up command comes after what filled the line.
    QCOMPARE(pty.receive(full.size() + 1, 500), full);
    protocol.sendProperty(16, 100);
    QCOMPARE(pty.receive(8, 2000), QByteArray("p16\r:0\r"));
    took.restart();
    serial.CLOSECOM();
    QVERIFY(took.elapsed() < SerialLibrary::ReadTimeoutMs);
}

// The window's drain takes byte after byte; what the library already holds is given without
// a system call each, however many bytes wait.
void TestSerialPortLibrary::takesHeldBytesWithoutASystemCallEach()
{
    PseudoTerminal pty;
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    QByteArray sent;
    for (int i = 0; i < 20000; ++i)
        sent += char('a' + i % 26);
    {
        FarEnd receiver(pty, Script{{0, sent}});
        QCOMPARE(waitForReceived(serial, int(sent.size())), int16_t(sent.size()));
    }

    Driver::looks = 0;
    Driver::countingLooks = true;
    QByteArray taken;
    while (serial.INBUFFER() > 0 && taken.size() <= sent.size())
        taken += char(serial.READBYTE());
    Driver::countingLooks = false;

    QCOMPARE(taken, sent);
    QVERIFY2(
        Driver::looks <= sent.size() / 100,
        qPrintable(
            QStringLiteral("%1 polls and reads for %2 bytes").arg(Driver::looks).arg(sent.size())));
}

void TestSerialPortLibrary::asksTheDriverForLowLatency_data()
{
    SKIP_WITHOUT_LINUX_CODE("serial flags for low latency");
#ifdef Q_OS_LINUX
    QTest::addColumn<bool>("hasFlags"); // false: the driver has none, as a pseudo-terminal
    QTest::addColumn<int>("flagsBefore");
    QTest::addColumn<bool>("refuseChange");
    QTest::addColumn<QString>("end"); // how the port is let go
    QTest::addColumn<int>("flagsWhileOpen");
    QTest::addColumn<int>("changes");

    const int other = ASYNC_SKIP_TEST; // a flag of the user's that must survive
    const int low = ASYNC_LOW_LATENCY;
    QTest::newRow("pseudo-terminal refuses") << false << 0 << false << "CLOSECOM" << 0 << 0;
    QTest::newRow("adapter takes it, closed")
        << true << other << false << "CLOSECOM" << (other | low) << 2;
    QTest::newRow("adapter takes it, opened again")
        << true << other << false << "OPENCOM" << (other | low) << 4;
    QTest::newRow("adapter takes it, device gone")
        << true << other << false << "device gone" << (other | low) << 2;
    QTest::newRow("adapter has it already")
        << true << (other | low) << false << "CLOSECOM" << (other | low) << 0;
    QTest::newRow("adapter refuses the change")
        << true << other << true << "CLOSECOM" << other << 1;
#endif
}

// On open the driver is asked to pass received bytes on at once; at the end its flags are
// what they were. A driver without serial flags changes nothing, and the port works as ever.
void TestSerialPortLibrary::asksTheDriverForLowLatency()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, hasFlags);
    QFETCH(int, flagsBefore);
    QFETCH(bool, refuseChange);
    QFETCH(QString, end);
    QFETCH(int, flagsWhileOpen);
    QFETCH(int, changes);
    PseudoTerminal pty;
    struct stat device
    {
    };
    QCOMPARE(stat(pty.slavePath().toLocal8Bit().constData(), &device), 0);
    Driver::changesElsewhere = 0;
    if (hasFlags)
        Driver::adapter = Driver::SerialFlags{device.st_rdev, flagsBefore, refuseChange, {}};
    const auto forget = qScopeGuard([] { Driver::adapter.reset(); });
    Library serial;

    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);

    QCOMPARE(serial.hasLowLatency(), flagsWhileOpen != flagsBefore);
    if (hasFlags)
        QCOMPARE(Driver::adapter->flags, flagsWhileOpen);
    serial.SENDBYTE('x');
    QCOMPARE(pty.receive(1, 1000), QByteArray("x"));
    pty.send("ok\r");
    QCOMPARE(serial.READSTRING(), QByteArray("ok"));

    if (end == QLatin1String("CLOSECOM")) {
        serial.CLOSECOM();
    } else if (end == QLatin1String("OPENCOM")) {
        QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
        if (hasFlags)
            QCOMPARE(Driver::adapter->flags, flagsWhileOpen);
        serial.CLOSECOM();
    } else {
        pty.hangUp();
        serial.READSTRING();
        QVERIFY(!serial.isOpen());
    }
    QCOMPARE(Driver::changesElsewhere.load(), 0);
    if (!hasFlags)
        return;
    QCOMPARE(Driver::adapter->flags, flagsBefore);
    QCOMPARE(int(Driver::adapter->changes.size()), changes);
#endif
}

QTEST_GUILESS_MAIN(TestSerialPortLibrary)
#include "test_serialportlibrary.moc"
