#include "pseudoterminal.h"

#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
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

} // namespace

enum class Situation { Plain, FileSizeLimitAtExit, StationFileIsFifo };
enum class Stop { BurstOfMixedSignals, TermUntilItEnds };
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
};

namespace {

#ifdef Q_OS_LINUX
// Starts trelmo-radio in dir on the offscreen platform with the FIFO keyboard, and waits
// until the window reads the keyboard. Gives false when it did not come up. Its standard
// error is the test's, or appended to errorLog when one is named.
bool startPanel(QProcess &program, const QString &dir, FifoKeyboard &keyboard,
                const QString &errorLog = QString())
{
    if (errorLog.isEmpty())
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        program.setStandardErrorFile(errorLog, QIODevice::Append);
    program.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, keyboard.pluginSpec());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TRELMO_RADIO_PATH), {});
    if (!program.waitForStarted())
        return false;
    QDeadlineTimer deadline(20000);
    while (!keyboard.connect() && !deadline.hasExpired())
        QTest::qWait(50);
    return keyboard.connect();
}
#endif

} // namespace

void TestProgram::endsAndSaves_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Stop>("stop");

    QTest::newRow("1000 mixed stop signals right after an edit")
        << Situation::Plain << Stop::BurstOfMixedSignals;
    QTest::newRow("file-size limit below the station file at exit")
        << Situation::FileSizeLimitAtExit << Stop::TermUntilItEnds;
    QTest::newRow("a FIFO named like the station file")
        << Situation::StationFileIsFifo << Stop::TermUntilItEnds;
}

void TestProgram::endsAndSaves()
{
#ifdef Q_OS_LINUX
    QFETCH(Situation, situation);
    QFETCH(Stop, stop);
    FifoKeyboard keyboard;
    if (!keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    PseudoTerminal pty;
    QVERIFY2(pty.isOpen(), "no pseudo-terminal");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stationFile = dir.filePath(u"Trelmofreq.ini"_s);
    const QString portFile = dir.filePath(u"COM.ini"_s);
    QVERIFY(putFile(portFile, pty.slavePath().toLocal8Bit() + "\r\n"));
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

    QProcess program;
    const auto killLeftOver = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY2(startPanel(program, dir.path(), keyboard, errorLog),
             qPrintable(program.errorString()));

    // "Open", the port box and the volume slider come first in the tab order, then FM slot 1:
    // its frequency box, its name box. Enter in the frequency box tunes, as its "kHz" button
    // does, and sends the frequency to the receiver: once it is on the line, every key
    // before it has reached the window.
    keyboard.press(KEY_TAB);
    keyboard.press(KEY_TAB);
    keyboard.press(KEY_TAB);
    keyboard.type(u"98500"_s);
    keyboard.press(KEY_TAB);
    keyboard.type(u"Jazz"_s);
    keyboard.pressWithShift(KEY_TAB);
    keyboard.press(KEY_ENTER);
    QByteArray line;
    QTRY_VERIFY_WITH_TIMEOUT((line += pty.receive(1, 20)).contains("98500\r"), 20000);
    QVERIFY2(line.startsWith('f'), line.constData());

    const pid_t pid = pid_t(program.processId());
    if (situation == Situation::FileSizeLimitAtExit) {
        // Smaller than the station file, larger than the port file.
        const rlimit limit{100, 100};
        QCOMPARE(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    }
    if (stop == Stop::BurstOfMixedSignals) {
        for (int i = 0; i < 1000; ++i)
            ::kill(pid, i % 3 == 0 ? SIGTERM : i % 3 == 1 ? SIGINT : SIGHUP);
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 30000);
    } else {
        // A message that comes up at exit (a save that failed) goes with the next signal.
        const auto stopped = [&] {
            if (program.state() == QProcess::NotRunning)
                return true;
            ::kill(pid, SIGTERM);
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stopped(), 30000);
    }
    QVERIFY2(program.exitStatus() == QProcess::NormalExit,
             qPrintable(u"ended by signal %1"_s.arg(program.exitCode())));
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(fileBytes(portFile), pty.slavePath().toLocal8Bit() + "\r\n");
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
            QDir(dir.path()).entryList({u"Trelmofreq-conflict-*.ini"_s}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(dir.filePath(copies.first())),
                 "98500\r\nJazz\r\n" + QByteArray("\r\n").repeated(78));
        QVERIFY(QFile::remove(dir.filePath(copies.first())));
        break;
    }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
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
#ifdef Q_OS_LINUX
    FifoKeyboard keyboard;
    if (!keyboard.isReady())
        QSKIP("no /dev/shm to hold the FIFO keyboard");
    PseudoTerminal pty;
    QVERIFY2(pty.isOpen(), "no pseudo-terminal");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(putFile(dir.filePath(u"COM.ini"_s), pty.slavePath().toLocal8Bit() + "\r\n"));
    // The longest line the station file holds; the line to the receiver holds much less.
    const QByteArray frequency(32000, '1');
    QVERIFY(putFile(dir.filePath(u"Trelmofreq.ini"_s),
                    frequency + "\r\n" + QByteArray("\r\n").repeated(79)));
    QProcess program;
    const auto killLeftOver = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY2(startPanel(program, dir.path(), keyboard), qPrintable(program.errorString()));
    const pid_t pid = pid_t(program.processId());
    QVERIFY(pid > 0);

    // "Open", the port box, the volume slider, then FM slot 1's frequency box: Enter tunes.
    keyboard.press(KEY_TAB);
    keyboard.press(KEY_TAB);
    keyboard.press(KEY_TAB);
    keyboard.press(KEY_ENTER);
    // The letter, then the line fills with the frequency; nobody reads it after this.
    QByteArray line;
    QTRY_VERIFY_WITH_TIMEOUT((line += pty.receive(1, 20)).startsWith('f'), 20000);
    QTest::qWait(500);
    QElapsedTimer stopping;
    stopping.start();
    keyboard.pressWith(KEY_LEFTCTRL, KEY_Q);
    QTest::qWait(200);
    if (program.state() == QProcess::Running)
        ::kill(pid, SIGTERM);
    // Within a few seconds, not the minute that waiting for every byte took.
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 10000);
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(fileBytes(dir.filePath(u"Trelmofreq.ini"_s)),
             frequency + "\r\n" + QByteArray("\r\n").repeated(79));
#else
    QSKIP("the FIFO keyboard needs Qt's evdev keyboard plugin, which is Linux only");
#endif
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
