#include "pseudoterminal.h"
#include "serialportlibrary.h"
#include "waitpass.h"

#include <QTest>

#include <algorithm>
#include <thread>

// The pass the program gives the serial library for its waits: it runs between the slices of
// a wait, and never inside itself, though the pass (the window's event processing) may come
// to wait on the line again; at least every interval, and none due while the window's events
// have only just run.
class TestWaitPass : public QObject
{
    Q_OBJECT

private slots:
    void passNeverRunsInsideItself_data();
    void passNeverRunsInsideItself();
    void firstWaitPassesAtOnce();
    void noPassDueRightAfterTheWindowWasServed();
};

enum class Wait { Pause, Read };
Q_DECLARE_METATYPE(Wait)

void TestWaitPass::passNeverRunsInsideItself_data()
{
    QTest::addColumn<Wait>("inner");
    QTest::newRow("a pause inside the pass") << Wait::Pause;
    QTest::newRow("a reply read inside the pass") << Wait::Read;
}

void TestWaitPass::passNeverRunsInsideItself()
{
    QFETCH(Wait, inner);
    PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    SerialPortLibrary serial;
    serial.TIMEINIT();
    serial.TIMEOUTS(40);
    QVERIFY(serial.OPENCOM(pty.connectString()) != 0);
    int depth = 0, deepest = 0, passes = 0;
    serial.setWaitPass(
        [&] {
            ++passes;
            deepest = std::max(deepest, ++depth);
            // Bounded, so that a pass that does run inside itself fails the test, not the stack.
            if (depth < 4) {
                if (inner == Wait::Pause)
                    serial.DELAY(40);
                else
                    serial.READSTRING();
            }
            --depth;
        },
        5);
    serial.DELAY(200);
    QCOMPARE(deepest, 1);
    // The pass still ran again after the wait inside it.
    QVERIFY2(passes >= 2, qPrintable(QString::number(passes)));
    QVERIFY(serial.isOpen());
}

namespace {

// Long enough that the test's own steps never take it on a loaded machine.
constexpr int IntervalMs = 400;

} // namespace

void TestWaitPass::firstWaitPassesAtOnce()
{
    int passes = 0;
    WaitPass pass;
    pass.set([&] { ++passes; }, IntervalMs);
    pass.runIfDue();
    QCOMPARE(passes, 1);
    pass.runIfDue();
    QCOMPARE(passes, 1);
}

void TestWaitPass::noPassDueRightAfterTheWindowWasServed()
{
    int passes = 0;
    WaitPass pass;
    pass.set([&] { ++passes; }, IntervalMs);
    pass.served();
    pass.runIfDue();
    QCOMPARE(passes, 0);
    // A wait cut at the pass that is due.
    const int slice = pass.sliceMs(10 * IntervalMs);
    QVERIFY2(slice > 0 && slice <= IntervalMs, qPrintable(QString::number(slice)));
    std::this_thread::sleep_for(std::chrono::milliseconds(IntervalMs + 50));
    pass.runIfDue();
    QCOMPARE(passes, 1);
}

QTEST_GUILESS_MAIN(TestWaitPass)
#include "test_waitpass.moc"
