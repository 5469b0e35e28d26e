#include "controlpanel.h"
#include "fakepanelview.h"
#include "properties.h"
#include "receiverproperties.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

// What the window shows of the commands it sends: the busy pointer while a long one is under
// way, on the port box whether the receiver answered, and how a long memory run stands.
class TestCommandFeedback : public QObject
{
    Q_OBJECT

private slots:
    void busyPointerForEachLongCommand_data();
    void busyPointerForEachLongCommand();
    void oneAnsweredReplyIsEnough_data();
    void oneAnsweredReplyIsEnough();
    void progressFollowsTheRun_data();
    void progressFollowsTheRun();
};

namespace {

// A receiver that takes its time over each reply, while the library gives the window its
// wait passes as the real one does.
class SlowSerialLibrary : public RecordingSerialLibrary
{
public:
    void setWaitPass(std::function<void()> pass, int intervalMs) override
    {
        m_pass = std::move(pass);
        m_intervalMs = intervalMs;
    }
    QByteArray READSTRING() override
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < replyDelayMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_intervalMs));
            if (m_pass)
                m_pass();
        }
        return RecordingSerialLibrary::READSTRING();
    }

    int replyDelayMs = 0;

private:
    std::function<void()> m_pass;
    int m_intervalMs = 10;
};

class FeedbackView : public FakePanelView
{
public:
    using FakePanelView::FakePanelView;
    void showBusy(bool busy) override { pointer << (busy ? "busy" : "normal"); }
    // Each text once, as the window's title changes.
    void showProgress(const QString &text) override
    {
        if (progress.isEmpty() || progress.last() != text)
            progress << text;
    }

    QStringList pointer;
    QStringList progress;
};

struct Panel
{
    Panel() : view(serial), panel(serial, view, dir.path()) { panel.startUp(); }

    QTemporaryDir dir;
    SlowSerialLibrary serial;
    FeedbackView view;
    ControlPanel panel;
};

} // namespace

void TestCommandFeedback::busyPointerForEachLongCommand_data()
{
    QTest::addColumn<QList<bool>>("longCommands");
    QTest::addColumn<QStringList>("pointer");
    const QStringList once{"busy", "normal"};
    QTest::newRow("one long command") << QList<bool>{true} << once;
    QTest::newRow("two long commands in turn") << QList<bool>{true, true} << once + once;
    QTest::newRow("a short one between two long ones")
        << QList<bool>{true, false, true} << once + once;
    QTest::newRow("short ones only") << QList<bool>{false, false} << QStringList();
}

// Each long command shows the busy pointer until its end, the second one as the first.
void TestCommandFeedback::busyPointerForEachLongCommand()
{
    QFETCH(QList<bool>, longCommands);
    QFETCH(QStringList, pointer);
    Panel p;
    // A property of its own for each command, so that no change takes the place of another.
    size_t place = 0;
    for (const bool isLong : longCommands) {
        // Three replies of 150 ms each: well past the time after which the pointer shows.
        p.serial.replyDelayMs = isLong ? 150 : 0;
        p.panel.commitSlider(ReceiverProperties::All.at(place++).number, 1);
    }
    QCOMPARE(p.view.pointer, pointer);
}

void TestCommandFeedback::oneAnsweredReplyIsEnough_data()
{
    QTest::addColumn<QList<bool>>("earlier");
    QTest::addColumn<QList<bool>>("replies");
    QTest::addColumn<PortState>("state");
    const QList<bool> silent{false, false, false};
    QTest::newRow("every reply answered")
        << QList<bool>{} << QList<bool>{true, true, true} << PortState::Answering;
    QTest::newRow("every reply timed out") << QList<bool>{} << silent << PortState::NoReply;
    QTest::newRow("answered, then timed out")
        << QList<bool>{} << QList<bool>{true, false, false} << PortState::Answering;
    QTest::newRow("timed out, then answered last")
        << QList<bool>{} << QList<bool>{false, false, true} << PortState::Answering;
    QTest::newRow("after a silent command, one answer in the middle")
        << silent << QList<bool>{false, true, false} << PortState::Answering;
    QTest::newRow("after a silent command, silent again") << silent << silent << PortState::NoReply;
}

// A command whose replies partly came and partly timed out counts as answered: the receiver
// is there and listening.
void TestCommandFeedback::oneAnsweredReplyIsEnough()
{
    QFETCH(QList<bool>, earlier);
    QFETCH(QList<bool>, replies);
    QFETCH(PortState, state);
    Panel p;
    QList<bool> answers = earlier + replies;
    p.serial.onReadString = [&] { p.serial.answering = answers.isEmpty() || answers.takeFirst(); };
    if (!earlier.isEmpty())
        p.panel.commitSlider(propertyNumber("fm.deemphasis"), 1);
    p.panel.commitSlider(propertyNumber("volume"), 62);
    QVERIFY(answers.isEmpty());
    QCOMPARE(p.view.portState, state);
}

enum class InRun { Nothing, Stop, EmptySlotThree };
Q_DECLARE_METATYPE(InRun)

void TestCommandFeedback::progressFollowsTheRun_data()
{
    // What the user does at an event run of the run: 1 is its start, 2 is in slot 1's
    // command, 3 in slot 2's.
    QTest::addColumn<int>("atEventRun");
    QTest::addColumn<InRun>("action");
    QTest::addColumn<QStringList>("progress");
    QTest::newRow("three slots") << 0 << InRun::Nothing
                                 << QStringList{"FM memory 1 of 3", "FM memory 2 of 3",
                                                "FM memory 3 of 3", ""};
    QTest::newRow("stopped in slot 2")
        << 3 << InRun::Stop
        << QStringList{"FM memory 1 of 3", "FM memory 2 of 3", "FM memory 2 of 3, stopping", ""};
    // Counted again as the next slot starts.
    QTest::newRow("slot 3 emptied in slot 1")
        << 2 << InRun::EmptySlotThree << QStringList{"FM memory 1 of 3", "FM memory 2 of 2", ""};
}

// A run that has lasted a second says which slot of how many goes out; the count follows
// edits made at its event runs, a stop is told, and the text goes once the run is over.
void TestCommandFeedback::progressFollowsTheRun()
{
    QFETCH(int, atEventRun);
    QFETCH(InRun, action);
    QFETCH(QStringList, progress);
    Panel p;
    p.view.fill(Band::FM, {"98500", "99000", "99500"});
    // Slot 1's three replies alone take well over the second.
    p.serial.replyDelayMs = 500;
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != atEventRun)
            return;
        if (action == InRun::Stop)
            p.panel.stopMemoryRun();
        else
            p.view.boxes[{Band::FM, SlotColumn::Frequency, 2}] = "";
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(p.view.progress, progress);
}

QTEST_GUILESS_MAIN(TestCommandFeedback)
#include "test_commandfeedback.moc"
