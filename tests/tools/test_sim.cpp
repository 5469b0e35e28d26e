/*
 * Tests the simulated receiver from the far end of its pseudo-terminal, first as a SimReceiver
 * object inside the test process and then as the separate trelmo-sim program. A typical test
 * starts a receiver with some options, opens its slave path through SlaveEnd, writes command bytes
 * and compares two views: the replies read from the line, and the bytes, commands and times the
 * receiver recorded. Since the receiver works at its own pace, a test waits with waitForBytes() or
 * waitForCommands() before it looks at the records. Timing checks set lower bounds, so a slow
 * machine does not fail them.
 */
#include "simreceiver.h"
#include "simstart.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

// Lets Options travel through QVariant, which the data tables need for their "options" columns.
Q_DECLARE_METATYPE(SimReceiver::Options)

namespace {

// The panel's end of the line, opened with plain POSIX calls.
class SlaveEnd
{
public:
    // O_NONBLOCK makes a full line refuse a write with EAGAIN instead of blocking the test, and
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. A failed
    // open leaves -1, which tests check through fd().
    explicit SlaveEnd(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~SlaveEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

    // One write with no retry: a line that takes just part of the bytes gives false, although that
    // part is on its way. Larger amounts go through sendAll().
    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Sends all of it, waiting for room on the line up to the time given.
    bool sendAll(const QByteArray &bytes, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        qsizetype sent = 0;
        while (sent < bytes.size() && !deadline.hasExpired()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0) {
                sent += n;
                continue;
            }
            // Nothing was taken, usually because the line is full. Waiting at most 10 ms at a time
            // brings the loop back to its deadline soon.
            pollfd room{m_fd, POLLOUT, 0};
            ::poll(&room, 1, 10);
        }
        return sent == bytes.size();
    }

    // Reads until count bytes are in or the time is up; count < 0 reads for the whole time.
    QByteArray read(int count, int timeoutMs)
    {
        QByteArray in;
        QDeadlineTimer deadline(timeoutMs);
        // Count is a least amount, not a limit: a pass takes up to 4096 bytes, so read(4) returns
        // more if more has arrived. Comparing its result with "OK\r\n" therefore also catches
        // surplus bytes that are already in.
        while (count < 0 || in.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            // Once the deadline has passed, poll() gets 0 and just looks for bytes already there.
            // A hang-up without data ends the loop as well, and what was read so far is returned.
            if (poll(&p, 1, int(deadline.remainingTime())) <= 0 || !(p.revents & POLLIN))
                break;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            in.append(buffer, n);
        }
        return in;
    }
    QByteArray readFor(int ms) { return read(-1, ms); }

    // Bytes still on their way are read and dropped.
    bool seesHangUp(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return false;
            // poll() reports POLLHUP without being asked for it. The read below covers a hang-up
            // that comes between the two calls, which shows as end of file or EIO.
            if (p.revents & POLLHUP)
                return true;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }

private:
    int m_fd;
};

QByteArray joined(const QList<QByteArray> &pieces)
{
    QByteArray all;
    for (const QByteArray &p : pieces)
        all += p;
    return all;
}

} // namespace

// The simulated receiver seen from the panel's side of a pseudo-terminal.
class TestSim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, and a slot ending in _data fills the table
    // whose rows the slot of the same name is run with.
    void answersLetterAndEachLine_data();
    void answersLetterAndEachLine();
    void parsesCommandsFromOneBurst();
    void replyShapes_data();
    void replyShapes();
    void faultReplies();
    void replyDelayIsHonoured_data();
    void replyDelayIsHonoured();
    void pacedBytesCrossOneAtATime_data();
    void pacedBytesCrossOneAtATime();
    void stopsReadingUntilToldAgain();
    void unsolicitedBytes_data();
    void unsolicitedBytes();
    void vanishHangsUpTheLine_data();
    void vanishHangsUpTheLine();
    void programPrintsCommandsAndRemovesLink();
    void historyStaysBounded();
    void programMemoryStaysBounded();
    void logWriteErrorIsTold_data();
    void logWriteErrorIsTold();
};

// Each piece is a step that earns one reply: the letter alone, then each line with its CR. The
// second column holds the lines as the receiver should record them, without the CR.
void TestSim::answersLetterAndEachLine_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("p 0 62") << QList<QByteArray>{"p", "0\r", "62\r"}
                            << QList<QByteArray>{"0", "62"};
    QTest::newRow("p 16 100") << QList<QByteArray>{"p", "16\r", ":0\r"}
                              << QList<QByteArray>{"16", ":0"};
    QTest::newRow("f 531") << QList<QByteArray>{"f", "531\r"} << QList<QByteArray>{"531"};
    QTest::newRow("f empty") << QList<QByteArray>{"f", "\r"} << QList<QByteArray>{""};
    QTest::newRow("n 20 88.50") << QList<QByteArray>{"n", "20\r", "88.50\r"}
                                << QList<QByteArray>{"20", "88.50"};
    QTest::newRow("m empty name") << QList<QByteArray>{"m", "10\r", "531\r", "\r"}
                                  << QList<QByteArray>{"10", "531", ""};
    // Only CR ends a line, so the LF before it stays part of the recorded name, as do the leading
    // blank, the quotes and the byte above 127.
    QTest::newRow("m 8-bit name") << QList<QByteArray>{"m", "3\r", " 1602\r", "Caf\xe9 \"1\"\n\r"}
                                  << QList<QByteArray>{"3", " 1602", "Caf\xe9 \"1\"\n"};
    // A letter the receiver does not know takes no lines: it is answered and counts as a complete
    // command at once.
    QTest::newRow("unknown letter") << QList<QByteArray>{"x"} << QList<QByteArray>{};
}

void TestSim::answersLetterAndEachLine()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, lines);
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    QVERIFY(port.fd() >= 0);
    // Nothing has been sent yet, so this wait has to time out; a command counted here would spoil
    // the checks below.
    QVERIFY(!sim.waitForCommands(1, 50));

    for (const QByteArray &piece : pieces) {
        QVERIFY(port.send(piece));
        QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));
    }
    QCOMPARE(port.readFor(100), QByteArray()); // one reply per step, and no echo
    QVERIFY(sim.waitForCommands(1, 2000));

    const QByteArray sent = joined(pieces);
    QCOMPARE(sim.receivedBytes(), sent);
    const QList<SimReceiver::ReceivedByte> records = sim.receivedRecords();
    QCOMPARE(records.size(), sent.size());
    for (int i = 1; i < records.size(); ++i)
        QVERIFY(records[i].atUs >= records[i - 1].atUs);
    const SimReceiver::Command command = sim.commands().constFirst();
    QCOMPARE(sim.commands().size(), 1);
    QCOMPARE(command.letter, pieces.first().at(0));
    QCOMPARE(command.lines, lines);
    // A command lasts from its letter to the CR of its last line. For "f 531" these are the first
    // and the fifth of five recorded bytes, with two replies.
    QCOMPARE(command.startUs, records.first().atUs);
    QCOMPARE(command.endUs, records.last().atUs);
    const QList<qint64> replies = sim.replyTimesUs();
    QCOMPARE(replies.size(), pieces.size());
    QVERIFY(replies.first() >= command.startUs);
    QVERIFY(replies.last() >= command.endUs);
}

void TestSim::parsesCommandsFromOneBurst()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    // Nothing separates the commands, so the receiver must know from the letter how many lines
    // follow: two for p and n, one for f, three for m.
    QVERIFY(port.send("p0\r62\rf531\rn1\r88.5\rm2\r1602\rTalk\rp9\r:0\r"));
    QVERIFY(sim.waitForCommands(5, 2000));

    const QList<SimReceiver::Command> commands = sim.commands();
    QCOMPARE(commands.size(), 5);
    QByteArray letters;
    for (const SimReceiver::Command &c : commands)
        letters += c.letter;
    QCOMPARE(letters, QByteArray("pfnmp"));
    QCOMPARE(commands[0].lines, (QList<QByteArray>{"0", "62"}));
    QCOMPARE(commands[1].lines, (QList<QByteArray>{"531"}));
    QCOMPARE(commands[2].lines, (QList<QByteArray>{"1", "88.5"}));
    QCOMPARE(commands[3].lines, (QList<QByteArray>{"2", "1602", "Talk"}));
    QCOMPARE(commands[4].lines, (QList<QByteArray>{"9", ":0"}));
    const int replies = 3 + 2 + 3 + 4 + 3; // the name line of m is answered too
    // One reply for each letter and each line makes 15, so 60 bytes are awaited.
    QCOMPARE(port.read(4 * replies, 2000), QByteArray("OK\r\n").repeated(replies));
}

void TestSim::replyShapes_data()
{
    QTest::addColumn<SimReceiver::Options>("options");
    QTest::addColumn<QByteArray>("expected");

    // One object is changed from row to row, and a row takes a copy of its state at that point. A
    // setting therefore carries over until it is reset, as the ending is before "own text".
    SimReceiver::Options o;
    QTest::newRow("crlf") << o << QByteArray("OK\r\nOK\r\n");
    o.ending = SimReceiver::Ending::Cr;
    QTest::newRow("cr") << o << QByteArray("OK\rOK\r");
    o.ending = SimReceiver::Ending::Lf;
    QTest::newRow("lf") << o << QByteArray("OK\nOK\n");
    o.ending = SimReceiver::Ending::None;
    QTest::newRow("none") << o << QByteArray("OKOK");
    o.ending = SimReceiver::Ending::CrLf;
    o.replyText = "READY 7";
    QTest::newRow("own text") << o << QByteArray("READY 7\r\nREADY 7\r\n");
    // The text and ending of the row above are still set; silent has to win over both.
    o.silent = true;
    QTest::newRow("silent") << o << QByteArray();
}

void TestSim::replyShapes()
{
    QFETCH(SimReceiver::Options, options);
    QFETCH(QByteArray, expected);
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    QVERIFY(port.send("f"));
    QVERIFY(port.send("531\r"));
    // The command must be recorded even when the receiver is silent, so this wait does not depend
    // on any reply.
    QVERIFY(sim.waitForCommands(1, 2000));
    // For the silent row this asks for 0 bytes and returns at once; the 150 ms listen that follows
    // is what shows that nothing comes.
    QCOMPARE(port.read(int(expected.size()), 2000), expected);
    QCOMPARE(port.readFor(150), QByteArray());
    QCOMPARE(sim.commands().constFirst().lines, QList<QByteArray>{"531"});
}

void TestSim::faultReplies()
{
    SimReceiver::Options options;
    options.garbage = true;
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    // An x is a whole command by itself, so it draws exactly one reply and leaves no line open for
    // the second half of the test.
    QVERIFY(port.send("x"));
    const QByteArray garbage = port.readFor(300);
    QVERIFY(garbage.endsWith("\r\n"));
    // Together with the CR LF at the end, a total of two means that no line end occurs inside the
    // garbage.
    QCOMPARE(garbage.count('\r') + garbage.count('\n'), 2);
    QVERIFY(garbage.contains('\0'));
    QVERIFY(std::any_of(garbage.begin(), garbage.end(), [](char c) { return quint8(c) >= 0x80; }));

    options.garbage = false;
    options.longReply = true;
    // Options are changed while the receiver runs. The port stays open, and the next x is answered
    // under the new ones.
    sim.setOptions(options);
    QVERIFY(port.send("x"));
    // The reply is 65536 bytes with no line end, more than one pass of read() takes, so it is
    // gathered until the count is reached.
    const QByteArray text = port.read(64 * 1024, 5000);
    QCOMPARE(text.size(), 64 * 1024);
    QVERIFY(!text.contains('\r') && !text.contains('\n'));
    QCOMPARE(port.readFor(150), QByteArray());
}

void TestSim::replyDelayIsHonoured_data()
{
    QTest::addColumn<SimReceiver::Options>("options");
    QTest::addColumn<int>("lateMs");

    SimReceiver::Options o;
    o.replyDelayMs = 300;
    QTest::newRow("reply delay") << o << 300;
    o.replyDelayMs = 0;
    o.latencyMs = 300;
    QTest::newRow("adapter latency") << o << 300;
    // The two delays follow one another: 150 ms before answering and 150 ms of adapter latency
    // must give at least 300 ms, not 150.
    o.replyDelayMs = 150;
    o.latencyMs = 150;
    QTest::newRow("both add up") << o << 300;
}

void TestSim::replyDelayIsHonoured()
{
    QFETCH(SimReceiver::Options, options);
    QFETCH(int, lateMs);
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    // Taken before the write, so the measured span cannot come out shorter than the real one.
    const qint64 sentUs = SimReceiver::nowUs();
    QVERIFY(port.send("f"));
    QCOMPARE(port.read(4, 3000), QByteArray("OK\r\n"));
    QVERIFY(SimReceiver::nowUs() - sentUs >= lateMs * 1000);
    QCOMPARE(sim.replyTimesUs().size(), 1);
    // The same delay by the receiver's own records, from the arrival of the letter to the time
    // noted for the reply.
    QVERIFY(sim.replyTimesUs().first() - sim.receivedRecords().first().atUs >= lateMs * 1000);
}

void TestSim::pacedBytesCrossOneAtATime_data()
{
    QTest::addColumn<int>("latencyMs");

    QTest::newRow("no latency") << 0;
    QTest::newRow("16 ms latency") << 16;
}

// A line sent in one write reaches the receiver a byte's time per byte, and the reply comes
// back at the same pace: the reply's line end cannot be in before both have crossed.
void TestSim::pacedBytesCrossOneAtATime()
{
    QFETCH(int, latencyMs);
    SimReceiver::Options options;
    options.paced = true;
    options.latencyMs = latencyMs;
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    QVERIFY(port.send("f"));
    // The reply to the letter is taken off the line first, so that the times below belong to the
    // line alone.
    QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));

    const QByteArray line = "98500\r";
    const qint64 sentUs = SimReceiver::nowUs();
    QVERIFY(port.send(line));
    QByteArray reply;
    qint64 lineEndInUs = 0;
    while (reply.size() < 4) {
        const QByteArray in = port.read(1, 2000);
        QVERIFY(!in.isEmpty());
        // Notes when the CR of the reply came in, which is its third byte; the LF after it is not
        // part of the measured time.
        if (!reply.contains('\r') && in.contains('\r'))
            lineEndInUs = SimReceiver::nowUs();
        reply += in;
    }
    QCOMPARE(reply, QByteArray("OK\r\n"));

    const QList<SimReceiver::ReceivedByte> records = sim.receivedRecords();
    QCOMPARE(records.size(), 1 + line.size());
    // Record 0 is the letter f, so record 1 is the first byte of the line; it cannot arrive before
    // one byte's time has passed.
    QVERIFY(records.at(1).atUs >= sentUs + SimReceiver::WireByteUs);
    for (qsizetype i = 2; i < records.size(); ++i)
        QVERIFY2(records.at(i).atUs - records.at(i - 1).atUs >= SimReceiver::WireByteUs,
                 qPrintable(QString::number(records.at(i).atUs - records.at(i - 1).atUs)));
    // Six bytes of "98500\r" go out and the three of "OK\r" come back, so nine byte times is the
    // least, plus the latency: 16000 us more in the second row.
    const qint64 leastUs = (line.size() + 3) * SimReceiver::WireByteUs + latencyMs * 1000;
    QVERIFY2(lineEndInUs - sentUs >= leastUs, qPrintable(QString::number(lineEndInUs - sentUs)));
    QVERIFY(sim.waitForCommands(1, 2000));
    QCOMPARE(sim.commands().constFirst().lines, QList<QByteArray>{"98500"});
}

// A receiver that stops reading lets the line fill up until a write finds no room; once it
// reads again, every byte comes through, in order.
void TestSim::stopsReadingUntilToldAgain()
{
    SimReceiver::Options options;
    // The letter f is the one byte it still takes and answers; everything after it stays in the
    // line's buffers.
    options.stopReadingAfterBytes = 1;
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    QVERIFY(port.send("f"));
    QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));

    QByteArray sent;
    const QByteArray chunk = QByteArray("531").repeated(100);
    int refusal = 0;
    // The 4 MiB limit ends the loop should the receiver go on reading; refusal is then still 0 and
    // the check for EAGAIN fails.
    while (sent.size() < 4 * 1024 * 1024) {
        const ssize_t n = ::write(port.fd(), chunk.constData(), size_t(chunk.size()));
        if (n < 0) {
            refusal = errno;
            break;
        }
        // A write may take just part of a chunk when the line is nearly full. Keeping what was
        // really accepted lets the later comparison be exact.
        sent += chunk.left(n);
    }
    QCOMPARE(refusal, EAGAIN);
    QVERIFY(!sim.waitForBytes(2, 100));
    QCOMPARE(sim.receivedBytes(), QByteArray("f"));

    // With 0 the receiver no longer stops, and it must take up the bytes that were left waiting in
    // the line.
    options.stopReadingAfterBytes = 0;
    sim.setOptions(options);
    QVERIFY(sim.waitForBytes(int(1 + sent.size()), 5000));
    // The digits so far are all one open frequency line; this CR closes it and completes the
    // command begun with f.
    QVERIFY(port.send("\r"));
    QVERIFY(sim.waitForCommands(1, 5000));
    QCOMPARE(sim.receivedBytes(), "f" + sent + "\r");
    QCOMPARE(sim.commands().constFirst().lines, QList<QByteArray>{sent});
}

void TestSim::unsolicitedBytes_data()
{
    QTest::addColumn<SimReceiver::Options>("options");
    QTest::addColumn<int>("atLeast");

    SimReceiver::Options o;
    o.unsolicitedEveryMs = 50;
    // Three messages of three bytes each, which shows that they keep coming and not just once.
    QTest::newRow("every 50 ms") << o << 3 * 3;
    o.unsolicitedEveryMs = 0;
    o.flood = true;
    QTest::newRow("flood") << o << 256 * 1024;
}

void TestSim::unsolicitedBytes()
{
    QFETCH(SimReceiver::Options, options);
    QFETCH(int, atLeast);
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    const QByteArray in = port.read(atLeast, 5000);
    QVERIFY(in.size() >= atLeast);
    // Reading can stop in the middle of a message, so the odd bytes at the end are cut off: of
    // 262144 bytes, 262143 are compared.
    const QByteArray whole = in.left(in.size() - in.size() % 3);
    QCOMPARE(whole, QByteArray("*\r\n").repeated(int(whole.size() / 3)));
    QCOMPARE(sim.receivedBytes(), QByteArray()); // its own output does not come back
    // Messages sent unasked must not be counted as replies.
    QVERIFY(sim.replyTimesUs().isEmpty());
}

void TestSim::vanishHangsUpTheLine_data()
{
    QTest::addColumn<int>("afterCommands");
    // The 0 also leaves the receiver without a command count to vanish after, so here the test has
    // to call vanish() itself.
    QTest::newRow("vanish() called") << 0;
    QTest::newRow("after two commands") << 2;
}

void TestSim::vanishHangsUpTheLine()
{
    QFETCH(int, afterCommands);
    SimReceiver::Options options;
    options.vanishAfterCommands = afterCommands;
    SimReceiver sim(options);
    QVERIFY(simStarted(sim));
    // Held in an optional so that the port can be closed midway with reset(); the checks after it
    // need the far side let go.
    std::optional<SlaveEnd> port(std::in_place, sim.slavePath());
    QVERIFY(port->fd() >= 0);
    if (afterCommands == 0) {
        sim.vanish();
    } else {
        QVERIFY(port->send("x"));
        QCOMPARE(port->read(4, 2000), QByteArray("OK\r\n"));
        pollfd alive{port->fd(), POLLIN, 0};
        // A result of 0 means neither data nor a hang-up within 100 ms, since poll() would report
        // POLLHUP too.
        QCOMPARE(poll(&alive, 1, 100), 0); // no hang-up after the first
        QVERIFY(port->send("f"));
        QCOMPARE(port->read(4, 2000), QByteArray("OK\r\n")); // not before its line is in
        // The second command is complete with this line, so the hang-up may come now and not at
        // its letter f.
        QVERIFY(port->send("7\r"));
    }
    QVERIFY(port->seesHangUp(2000));

    // Gone as an adapter that was pulled out, also once the far side has let go: its name
    // does not go to the next pseudo-terminals opened, which a panel looking for its port
    // again would take for the device come back.
    port.reset();
    QVERIFY(!QFileInfo::exists(sim.slavePath()));
    std::vector<int> others;
    // A failing QVERIFY returns from the function at once; the guard closes the masters opened so
    // far on that way out too.
    const auto closeOthers = qScopeGuard([&others] {
        for (const int master : others)
            ::close(master);
    });
    // All the masters stay open during the loop, so each turn gets a different pseudo-terminal and
    // four names are tried, not one name four times.
    for (int i = 0; i < 4; ++i) {
        others.push_back(posix_openpt(O_RDWR | O_NOCTTY));
        QVERIFY(others.back() >= 0);
        QVERIFY(grantpt(others.back()) == 0 && unlockpt(others.back()) == 0);
        const char *name = ptsname(others.back());
        QVERIFY(name);
        QVERIFY2(QString::fromLocal8Bit(name) != sim.slavePath(), name);
    }
}

void TestSim::programPrintsCommandsAndRemovesLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("radio");
    const QString logPath = dir.filePath("bytes.log");
    QProcess program;
    program.start(TRELMO_SIM_PATH, {"--link", link, "--log", logPath});
    QVERIFY(program.waitForStarted());
    // Waits for a complete line for up to five seconds in all. When none comes, the result is
    // empty or a fragment, and the caller's check fails with that text.
    const auto nextLine = [&program] {
        QDeadlineTimer deadline(5000);
        while (!program.canReadLine() && program.waitForReadyRead(int(deadline.remainingTime())))
            ;
        return program.readLine().trimmed();
    };
    const QString slave = QString::fromLocal8Bit(nextLine());
    QVERIFY2(slave.startsWith('/'), qPrintable(slave));
    QCOMPARE(QFileInfo(link).symLinkTarget(), slave);
    {
        // Opens the port through the link, not the printed path, to show that the link leads to a
        // working terminal. The braces close it again before the program is ended.
        SlaveEnd port(link);
        QVERIFY(port.fd() >= 0);
        QVERIFY(isatty(port.fd()));
        QVERIFY(port.send("f"));
        QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));
        QVERIFY(port.send("531\r"));
        QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));
    }
    const QByteArray line = nextLine();
    // Seconds with three decimals, the letter and the quoted line, parted by two blanks each, as
    // in 1.234  f  "531".
    QVERIFY2(QRegularExpression(R"(^\d+\.\d{3}  f  "531"$)").match(line).hasMatch(),
             line.constData());

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    // terminate() sends SIGTERM on Unix. The program has to catch it and leave in order; dying
    // from the signal would count as a crash exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // isSymLink() sees a link even when its target has gone, as the pseudo-terminal has by now;
    // exists() would follow the link and miss one left behind.
    QVERIFY(!QFileInfo(link).isSymLink());

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QList<int> values;
    qint64 lastUs = 0;
    for (const QByteArray &entry : log.readAll().split('\n')) {
        const QList<QByteArray> fields = entry.split(' ');
        // A log entry is a time in microseconds and a byte value. Splitting at line ends leaves an
        // empty last piece, which is skipped here.
        if (fields.size() != 2)
            continue;
        QVERIFY(fields[0].toLongLong() >= lastUs);
        lastUs = fields[0].toLongLong();
        values.append(fields[1].toInt());
    }
    // The values are the codes of f, 5, 3, 1 and CR, the five bytes sent above.
    QCOMPARE(values, (QList<int>{102, 53, 51, 49, 13}));
}

// A long run, or a receiver fed without end: what it keeps of the past stays bounded, while the
// counts and the waits go on counting everything; one endless line is kept only in part.
void TestSim::historyStaysBounded()
{
    SimReceiver sim;
    QVERIFY(simStarted(sim));
    SlaveEnd port(sim.slavePath());
    QVERIFY(port.fd() >= 0);
    // Has to be a multiple of the 64 KiB chunk below: the loop sends whole chunks, and the count
    // is later compared exactly.
    const qint64 total = 3 * SimReceiver::HistoryBytes;
    // One tune whose frequency line never ends, then a line end and a second command.
    QVERIFY(port.send("f"));
    const QByteArray chunk(64 * 1024, '1');
    for (qint64 sent = 0; sent < total; sent += chunk.size())
        QVERIFY(port.sendAll(chunk, 5000));
    QVERIFY(port.send("\rf531\r"));
    // The 1 is the first letter f, and the 6 are the bytes of "\rf531\r".
    QVERIFY(sim.waitForBytes(int(1 + total + 6), 20000));
    QVERIFY(sim.waitForCommands(2, 5000));

    QCOMPARE(sim.receivedCount(), 1 + total + 6);
    const QByteArray kept = sim.receivedBytes();
    // Three times HistoryBytes went in, so the past must have been trimmed. What remains is the
    // newest part, as the ending checked next shows.
    QVERIFY(kept.size() <= 2 * SimReceiver::HistoryBytes);
    QVERIFY(kept.endsWith("1111\rf531\r"));
    QCOMPARE(sim.receivedRecords().size(), kept.size());
    const QList<SimReceiver::Command> commands = sim.commands();
    QCOMPARE(commands.size(), 2);
    // The rest of the endless line is dropped, yet its CR still closes the command and the next
    // one is read normally. value(0) gives an empty line instead of crashing if none was recorded.
    QCOMPARE(commands.at(0).lines.value(0).size(), SimReceiver::LineBytesKept);
    QCOMPARE(commands.at(1).lines, QList<QByteArray>{"531"});
}

namespace {

// Starts trelmo-sim and gives the pseudo-terminal it prints first; empty when none came.
QString startProgram(QProcess &program, const QStringList &arguments)
{
    program.start(TRELMO_SIM_PATH, arguments);
    if (!program.waitForStarted())
        return {};
    QDeadlineTimer started(5000);
    // The condition does the waiting: the loop ends once a whole line is in, when five seconds are
    // over or when the program has gone.
    while (!program.canReadLine() && program.waitForReadyRead(int(started.remainingTime())))
        ;
    return QString::fromLocal8Bit(program.readLine().trimmed());
}

// The resident memory of a process, in KiB; -1 when the system does not tell.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Skips the six characters of "VmRSS:", so that "VmRSS:   12345 kB" gives 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// 20 MB sent to the simulated receiver as one endless frequency line: it keeps its bounded
// history, reads no faster than it takes, and stays small.
void TestSim::programMemoryStaysBounded()
{
    QProcess program;
    // A build with AddressSanitizer holds freed memory back for a while to catch late uses;
    // without that quarantine its resident memory is the program's own again.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Appended to the value already set, so options given from outside are kept.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=0"));
    program.setProcessEnvironment(environment);
    const QString slave = startProgram(program, {});
    QVERIFY2(slave.startsWith('/'), qPrintable(slave));
    SlaveEnd port(slave);
    QVERIFY(port.fd() >= 0);
    QVERIFY(port.send("f"));
    const QByteArray chunk(64 * 1024, '1');
    // Whole chunks are sent until 20 million is passed: 306 of them, or 20054016 bytes.
    for (qint64 sent = 0; sent < 20 * 1000 * 1000; sent += chunk.size())
        QVERIFY(port.sendAll(chunk, 10000));
    // Must be read while the program still runs, as its entry under /proc goes with it.
    const qint64 resident = residentKiB(program.processId());
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // The skip comes after the program has ended, so its exit status is checked even where memory
    // cannot be measured.
    if (resident < 0)
        QSKIP("the system does not tell a process's resident memory");
    // Everything kept with its time would take 320 MB and more.
    QVERIFY2(resident < 150 * 1024, qPrintable(QString::number(resident) + " KiB"));
}

void TestSim::logWriteErrorIsTold_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("reason");
    // On Linux /dev/full can be opened, but writes to it fail with ENOSPC, so the error shows up
    // while writing and not on opening. The expected reason is the system's own text for that
    // code.
    QTest::newRow("a full disk") << "/dev/full" << qt_error_string(ENOSPC);
}

// A log that cannot be written is told, with the reason, and the program's status says so;
// the receiver goes on answering.
void TestSim::logWriteErrorIsTold()
{
    QFETCH(QString, log);
    QFETCH(QString, reason);
    QProcess program;
    const QString slave = startProgram(program, {"--log", log});
    QVERIFY2(slave.startsWith('/'), qPrintable(slave));
    {
        SlaveEnd port(slave);
        QVERIFY(port.fd() >= 0);
        QVERIFY(port.send("f"));
        // Both steps must be answered as usual, although the log cannot take the bytes.
        QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));
        QVERIFY(port.send("531\r"));
        QCOMPARE(port.read(4, 2000), QByteArray("OK\r\n"));
    }
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(err.contains("cannot write the log " + log.toLocal8Bit()), err.constData());
    QVERIFY2(err.contains(reason.toLocal8Bit()), err.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The status is 1 although the program ended in order after the same signal that gives 0 when
    // the log could be written.
    QCOMPARE(program.exitCode(), 1);
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"
