#include "pseudoterminal.h"
#include "serialportlibrary.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// A receiver that keeps talking without ever ending its line: the reply read still ends at
// the read time-out counted from the call, not from the last byte that came in.
class TestReplyTimeout : public QObject
{
    Q_OBJECT

private slots:
    void tricklingReplyEndsAtTheTimeOut_data();
    void tricklingReplyEndsAtTheTimeOut();
};

namespace {

constexpr int ReadTimeoutMs = SerialLibrary::ReadTimeoutMs;

// Sends one byte every gapMs from its own thread until it is stopped, for two seconds at
// most: a read that waited on after every byte then still ends, and fails the test.
class Trickle
{
public:
    Trickle(PseudoTerminal &pty, int gapMs)
        : m_worker([this, &pty, gapMs] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              while (!m_stop && std::chrono::steady_clock::now() < end) {
                  pty.send("*");
                  std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
              }
          })
    {
    }
    ~Trickle()
    {
        m_stop = true;
        m_worker.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

// Declared after the pseudo-terminal, so that the port is closed while its master still
// holds the terminal's number.
class Library : public SerialPortLibrary
{
public:
    Library()
    {
        TIMEINIT();
        TIMEOUTS(ReadTimeoutMs);
    }
};

} // namespace

void TestReplyTimeout::tricklingReplyEndsAtTheTimeOut_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("withWaitPass");
    QTest::newRow("a byte every 50 ms") << 50 << false;
    QTest::newRow("a byte every 50 ms, window passes between") << 50 << true;
    QTest::newRow("a byte every 5 ms") << 5 << false;
}

void TestReplyTimeout::tricklingReplyEndsAtTheTimeOut()
{
    QFETCH(int, gapMs);
    QFETCH(bool, withWaitPass);
    PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    Library serial;
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    int passes = 0;
    if (withWaitPass)
        serial.setWaitPass([&] { ++passes; }, 15);

    QByteArray reply;
    qint64 tookMs = 0;
    {
        Trickle receiver(pty, gapMs);
        QElapsedTimer call;
        call.start();
        reply = serial.READSTRING();
        tookMs = call.elapsed();
    }

    // Generous for a loaded machine, and still far from what waiting on after each byte costs.
    QVERIFY2(tookMs >= ReadTimeoutMs * 9 / 10 && tookMs < ReadTimeoutMs * 3 / 2,
             qPrintable(QString("took %1 ms").arg(tookMs)));
    QVERIFY2(!reply.isEmpty() && reply.count('*') == reply.size(), reply.constData());
    QCOMPARE(serial.replyCounts().timedOut, quint64(1));
    QCOMPARE(serial.replyCounts().answered, quint64(0));
    QVERIFY(serial.isOpen());
    if (withWaitPass)
        QVERIFY(passes > 0);
}

QTEST_GUILESS_MAIN(TestReplyTimeout)
#include "test_replytimeout.moc"
