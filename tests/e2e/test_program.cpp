#include "await.h"
#include "platformcode.h"
#include "pseudoterminal.h"

#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/input.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_LINUX

// A keyboard for the program: a FIFO that Qt's evdev keyboard plugin reads as if it were an
// input device, so that keys reach the window on the offscreen platform. The plugin takes
// only device names under /dev; /dev/shm is a folder anyone may write there.
class FifoKeyboard
{
public:
    FifoKeyboard() : m_dir(u"/dev/shm/trelmo-keys-XXXXXX"_s)
    {
        m_ready = m_dir.isValid() && ::mkfifo(QFile::encodeName(path()).constData(), 0600) == 0;
    }
    ~FifoKeyboard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isReady() const { return m_ready; }
    QString path() const { return m_dir.filePath(u"keyboard"_s); }
    // What the program's environment names as its keyboard.
    QString pluginSpec() const { return u"evdevkeyboard:"_s + path(); }

    // True once the program has the FIFO open for reading.
    bool connect()
    {
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
        return m_fd >= 0;
    }

    // Presses and lets go of each key in turn; upper-case letters with the shift key.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            const bool shifted = ch.isUpper();
            if (shifted)
                event(KEY_LEFTSHIFT, 1);
            press(codeOf(ch.toLower()));
            if (shifted)
                event(KEY_LEFTSHIFT, 0);
        }
    }
    void press(quint16 code)
    {
        event(code, 1);
        event(code, 0);
    }
    void pressWithShift(quint16 code) { pressWith(KEY_LEFTSHIFT, code); }
    void pressWith(quint16 modifier, quint16 code)
    {
        event(modifier, 1);
        press(code);
        event(modifier, 0);
    }

private:
    static quint16 codeOf(QChar ch)
    {
        static const char *const Rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const quint16 FirstCodes[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
        for (int row = 0; row < 4; ++row) {
            if (const char *at = std::strchr(Rows[row], ch.toLatin1()); at && ch.unicode())
                return quint16(FirstCodes[row] + (at - Rows[row]));
        }
        if (ch == u'/')
            return KEY_SLASH;
        return ch == u' ' ? KEY_SPACE : KEY_RESERVED;
    }
    void event(quint16 code, qint32 value)
    {
        const input_event events[2] = {{{}, EV_KEY, code, value}, {{}, EV_SYN, SYN_REPORT, 0}};
        [[maybe_unused]] const ssize_t written = ::write(m_fd, events, sizeof events);
    }

    QTemporaryDir m_dir;
    bool m_ready = false;
    int m_fd = -1;
};

#endif

// Starting gets more than AwaitMs: a sanitizer build on a loaded machine takes a while to come
// up.
constexpr int StartMs = 10000;

} // namespace

enum class Situation { Plain, FileSizeLimitAtExit, StationFileIsFifo };
enum class Stop { BurstOfMixedSignals, OneSignal };
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Stop)

// The program as the user starts it: the real trelmo-radio in a folder of its own on the
// offscreen platform, its port a pseudo-terminal, keys typed through a FIFO keyboard. Stop
// signals end it in whatever it does, and the edits are saved.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void endsAndSaves_data();
    void endsAndSaves();
    void stalledReceiverLetsAStopSignalThrough();
    void ignoredStopSignalsStayIgnored_data();
    void ignoredStopSignalsStayIgnored();
    void fifoAsThePortsLockFile();
};

namespace {

#ifdef Q_OS_LINUX
// The program in a folder of its own whose port file names a pseudo-terminal, typed at
// through the FIFO keyboard. A program still running when the test ends is killed.
struct ProgramRun
{
    ProgramRun()
    {
        ready = pty.isOpen() && dir.isValid() && putPortFile(dir.path(), pty.slavePath());
    }
    ~ProgramRun()
    {
        program.kill();
        program.waitForFinished();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    pid_t pid() const { return pid_t(program.processId()); }

    // Starts trelmo-radio on the offscreen platform and waits until the window reads the
    // keyboard. Gives false when it did not come up. Its standard error is the test's, or
    // appended to errorLog when one is named.
    bool start(const QString &errorLog = QString())
    {
        if (errorLog.isEmpty())
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            program.setStandardErrorFile(errorLog, QIODevice::Append);
        program.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, keyboard.pluginSpec());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TRELMO_RADIO_PATH), {});
        if (!program.waitForStarted())
            return false;
        return awaitUntil([&] { return keyboard.connect(); }, StartMs);
    }

    // "Open", the port box and the volume slider come first in the tab order, then FM slot
    // 1's frequency box.
    void tabToTheFirstFrequencyBox()
    {
        for (int i = 0; i < 3; ++i)
            keyboard.press(KEY_TAB);
    }

    // Waits until the line has brought what is awaited; all that came is in line.
    bool awaitOnTheLine(const std::function<bool()> &awaited)
    {
        return awaitUntil([&] {
            line += pty.receive(1, 20);
            return awaited();
        });
    }

    FifoKeyboard keyboard;
    PseudoTerminal pty;
    QTemporaryDir dir;
    QProcess program;
    bool ready = false;
    QByteArray line;
};

#endif

} // namespace

void TestProgram::endsAndSaves_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Stop>("stop");

    QTest::newRow("1000 mixed stop signals right after an edit")
        << Situation::Plain << Stop::BurstOfMixedSignals;
    QTest::newRow("file-size limit below the station file at exit")
        << Situation::FileSizeLimitAtExit << Stop::OneSignal;
    QTest::newRow("a FIFO named like the station file")
        << Situation::StationFileIsFifo << Stop::OneSignal;
}

void TestProgram::endsAndSaves()
{
    SKIP_WITHOUT_POSIX_CODE("stop signals");
#ifdef Q_OS_LINUX
    QFETCH(Situation, situation);
    QFETCH(Stop, stop);
    ProgramRun run;
    if (!run.keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    QVERIFY2(run.ready, "no pseudo-terminal or folder for the program");
    const QString stationFile = run.path(u"Trelmofreq.ini"_s);
    const QString portFile = run.path(u"COM.ini"_s);
    const QByteArray oldStations = numberedLines(80, "old");
    if (situation == Situation::StationFileIsFifo)
        QVERIFY(::mkfifo(QFile::encodeName(stationFile).constData(), 0644) == 0);
    else
        QVERIFY(putFile(stationFile, oldStations));

    // Under the file-size limit its standard error is a log file, as with "2>>radio.log",
    // already longer than the limit: every warning written at exit is refused, and must not
    // end the program before it has saved.
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    QString errorLog;
    if (situation == Situation::FileSizeLimitAtExit) {
        errorLog = logDir.filePath(u"trelmo-radio.log"_s);
        QVERIFY(putFile(errorLog, numberedLines(20, "earlier")));
    }

    QProcess &program = run.program;
    QVERIFY2(run.start(errorLog), qPrintable(program.errorString()));

    // FM slot 1's frequency box, its name box. Enter in the frequency box tunes, as its "kHz"
    // button does, and sends the frequency to the receiver: once it is on the line, every key
    // before it has reached the window.
    run.tabToTheFirstFrequencyBox();
    run.keyboard.type(u"98500"_s);
    run.keyboard.press(KEY_TAB);
    run.keyboard.type(u"Jazz"_s);
    run.keyboard.pressWithShift(KEY_TAB);
    run.keyboard.press(KEY_ENTER);
    QVERIFY2(run.awaitOnTheLine([&] { return run.line.contains("98500\r"); }),
             run.line.constData());
    QVERIFY2(run.line.startsWith('f'), run.line.constData());

    const pid_t pid = run.pid();
    if (situation == Situation::FileSizeLimitAtExit) {
        // Smaller than the station file, larger than the port file.
        const rlimit limit{100, 100};
        QCOMPARE(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    }
    if (stop == Stop::BurstOfMixedSignals) {
        for (int i = 0; i < 1000; ++i)
            ::kill(pid, i % 3 == 0 ? SIGTERM : i % 3 == 1 ? SIGINT : SIGHUP);
        QVERIFY(awaitUntil([&] { return program.state() == QProcess::NotRunning; }));
    } else {
        // What a failed save or a question at exit would show goes to standard error: nothing
        // waits for a second signal.
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QVERIFY(awaitUntil([&] { return program.state() == QProcess::NotRunning; }));
    }
    QVERIFY2(program.exitStatus() == QProcess::NormalExit,
             qPrintable(u"ended by signal %1"_s.arg(program.exitCode())));
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(fileBytes(portFile), run.pty.slavePath().toLocal8Bit() + "\r\n");
    switch (situation) {
    case Situation::Plain:
        QCOMPARE(fileBytes(stationFile), "98500\r\nJazz\r\n" + oldStations.mid(14));
        break;
    case Situation::FileSizeLimitAtExit:
        QCOMPARE(fileBytes(stationFile), oldStations);
        break;
    case Situation::StationFileIsFifo: {
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(stationFile).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // The question was answered by the signal: the FIFO stays, the lists go beside it.
        const QStringList copies =
            QDir(run.dir.path()).entryList({u"Trelmofreq-conflict-*.ini"_s}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(run.path(copies.first())),
                 "98500\r\nJazz\r\n" + QByteArray("\r\n").repeated(78));
        QVERIFY(QFile::remove(run.path(copies.first())));
        break;
    }
    }
    QCOMPARE(QDir(run.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{u"COM.ini"_s, u"Trelmofreq.ini"_s}));
#else
    QSKIP("the FIFO keyboard needs Qt's evdev keyboard plugin, which is Linux only");
#endif
}

// A receiver that has stopped reading, and a frequency far longer than the line holds: Enter
// tunes to it, Ctrl+Q and a stop signal follow. Each byte past what the line holds waited the read
// time-out, so that the program ended about a minute later; now the command gives up after
// one read time-out, and the signal ends the program at once after it.
void TestProgram::stalledReceiverLetsAStopSignalThrough()
{
    SKIP_WITHOUT_POSIX_CODE("stop signals");
#ifdef Q_OS_LINUX
    ProgramRun run;
    if (!run.keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    QVERIFY2(run.ready, "no pseudo-terminal or folder for the program");
    // The longest line the station file holds; the line to the receiver holds much less.
    const QByteArray frequency(32000, '1');
    QVERIFY(putFile(run.path(u"Trelmofreq.ini"_s),
                    frequency + "\r\n" + QByteArray("\r\n").repeated(79)));
    QProcess &program = run.program;
    QVERIFY2(run.start(), qPrintable(program.errorString()));
    const pid_t pid = run.pid();
    QVERIFY(pid > 0);

    // FM slot 1's frequency box: Enter tunes.
    run.tabToTheFirstFrequencyBox();
    run.keyboard.press(KEY_ENTER);
    // The letter, then the line fills with the frequency; nobody reads it after this.
    QVERIFY2(run.awaitOnTheLine([&] { return run.line.startsWith('f'); }), run.line.constData());
    QTest::qWait(500);
    QElapsedTimer stopping;
    stopping.start();
    run.keyboard.pressWith(KEY_LEFTCTRL, KEY_Q);
    QTest::qWait(200);
    if (program.state() == QProcess::Running)
        ::kill(pid, SIGTERM);
    // Within a few seconds, not the minute that waiting for every byte took.
    QVERIFY(awaitUntil([&] { return program.state() == QProcess::NotRunning; }));
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(fileBytes(run.path(u"Trelmofreq.ini"_s)),
             frequency + "\r\n" + QByteArray("\r\n").repeated(79));
#else
    QSKIP("the FIFO keyboard needs Qt's evdev keyboard plugin, which is Linux only");
#endif
}

// Any user may put a FIFO under a port's lock-file name. Opening that port, the panel refuses
// it at once instead of waiting on the FIFO for good, and one stop signal ends it with the
// edits saved.
void TestProgram::fifoAsThePortsLockFile()
{
    SKIP_WITHOUT_POSIX_CODE("stop signals");
#ifdef Q_OS_LINUX
    ProgramRun run;
    if (!run.keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    QVERIFY2(run.ready, "no pseudo-terminal or folder for the program");
    if (!QFileInfo(u"/var/lock"_s).isWritable())
        QSKIP("the lock folder takes no files from this user");
    PseudoTerminal planted;
    QVERIFY(planted.isOpen());
    const auto lockFileOf = [](const PseudoTerminal &pty) {
        return u"/var/lock/LCK.."_s + pty.slavePath().mid(5).replace(u'/', u'_');
    };
    const QString lockFile = lockFileOf(planted);
    QVERIFY(::mkfifo(QFile::encodeName(lockFile).constData(), 0644) == 0);
    const auto removeFifo = qScopeGuard([&] { QFile::remove(lockFile); });
    QVERIFY(putFile(run.path(u"Trelmofreq.ini"_s), QByteArray("\r\n").repeated(80)));

    QProcess &program = run.program;
    QVERIFY2(run.start(), qPrintable(program.errorString()));
    // FM slot 1's frequency and name; Enter tunes, and once the frequency is on the line every
    // key before it has reached the window.
    run.tabToTheFirstFrequencyBox();
    run.keyboard.type(u"98500"_s);
    run.keyboard.press(KEY_TAB);
    run.keyboard.type(u"Jazz"_s);
    run.keyboard.pressWithShift(KEY_TAB);
    run.keyboard.press(KEY_ENTER);
    QVERIFY2(run.awaitOnTheLine([&] { return run.line.contains("98500\r"); }),
             run.line.constData());
    // Back past the volume slider to the port box: the port whose lock file is the FIFO, opened.
    run.keyboard.pressWithShift(KEY_TAB);
    run.keyboard.pressWithShift(KEY_TAB);
    run.keyboard.pressWith(KEY_LEFTCTRL, KEY_A);
    run.keyboard.type(planted.slavePath());
    run.keyboard.press(KEY_ENTER);
    // The port open until then is closed first, and its lock file goes.
    const QString ownLockFile = lockFileOf(run.pty);
    QVERIFY(awaitUntil([&] { return !QFile::exists(ownLockFile); }));
    const QByteArray tried = planted.slavePath().toLocal8Bit() + "\r\n";
    QElapsedTimer stopping;
    stopping.start();
    QCOMPARE(::kill(run.pid(), SIGTERM), 0);
    QVERIFY(awaitUntil([&] { return program.state() == QProcess::NotRunning; }));
    qInfo("one SIGTERM after the open was asked for: ended after %lld ms", stopping.elapsed());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(fileBytes(run.path(u"Trelmofreq.ini"_s)),
             "98500\r\nJazz\r\n" + QByteArray("\r\n").repeated(78));
    QCOMPARE(fileBytes(run.path(u"COM.ini"_s)), tried);
    // The FIFO was never opened: it is still there, as it was.
    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(lockFile).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
#else
    QSKIP("the FIFO keyboard needs Qt's evdev keyboard plugin, which is Linux only");
#endif
}

void TestProgram::ignoredStopSignalsStayIgnored_data()
{
    QTest::addColumn<QList<int>>("ignored");
    QTest::newRow("started under nohup: hang-up ignored") << QList<int>{SIGHUP};
    QTest::newRow("started in the background by a script: interrupt ignored") << QList<int>{SIGINT};
    QTest::newRow("none ignored") << QList<int>{};
}

// A stop signal that the program was started with ignored (nohup ignores the hang-up, a
// script's background job the interrupt) stays ignored: the user asked for the program to
// outlive the terminal. The others close the window and save, as ever.
void TestProgram::ignoredStopSignalsStayIgnored()
{
    SKIP_WITHOUT_POSIX_CODE("stop signals");
#ifdef Q_OS_LINUX
    QFETCH(QList<int>, ignored);
    ProgramRun run;
    if (!run.keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    QVERIFY2(run.ready, "no pseudo-terminal or folder for the program");
    QProcess &program = run.program;
    program.setChildProcessModifier([ignored] {
        for (const int stopSignal : ignored)
            std::signal(stopSignal, SIG_IGN);
    });
    QVERIFY2(run.start(), qPrintable(program.errorString()));
    const pid_t pid = run.pid();

    // Enter in FM slot 1's frequency box tunes: once the frequency is on the line, the
    // program has set up its signals and runs its event loop.
    run.tabToTheFirstFrequencyBox();
    run.keyboard.type(u"98500"_s);
    run.keyboard.press(KEY_ENTER);
    const auto tunes = [&](int count) {
        return run.awaitOnTheLine([&] { return run.line.count("98500\r") == count; });
    };
    QVERIFY2(tunes(1), run.line.constData());

    // What the system says the program does with each signal.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QMap<QByteArray, quint64> masks;
    for (const QByteArray &entry : status.readAll().split('\n')) {
        const QList<QByteArray> parts = entry.split(':');
        if (parts.size() == 2 && parts.first().startsWith("Sig"))
            masks[parts.first()] = parts.last().trimmed().toULongLong(nullptr, 16);
    }
    for (const int stopSignal : {SIGTERM, SIGINT, SIGHUP}) {
        const quint64 bit = quint64(1) << (stopSignal - 1);
        const bool wasIgnored = ignored.contains(stopSignal);
        QVERIFY2(bool(masks.value("SigIgn") & bit) == wasIgnored, strsignal(stopSignal));
        QVERIFY2(bool(masks.value("SigCgt") & bit) == !wasIgnored, strsignal(stopSignal));
    }

    // The ignored signals change nothing: the window still tunes, and stays.
    for (const int stopSignal : ignored)
        QCOMPARE(::kill(pid, stopSignal), 0);
    run.keyboard.press(KEY_ENTER);
    QVERIFY2(tunes(2), run.line.constData());
    QTest::qWait(200);
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY(awaitUntil([&] { return program.state() == QProcess::NotRunning; }));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(fileBytes(run.path(u"Trelmofreq.ini"_s)).startsWith("98500\r\n"));
#else
    QSKIP("the FIFO keyboard needs Qt's evdev keyboard plugin, which is Linux only");
#endif
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
