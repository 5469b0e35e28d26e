#include "await.h"
#include "properties.h"
#include "simfixture.h"
#include "slotgrid.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

namespace {

// Marks every pass of the event processing: an event posted here is delivered by the next
// pass, which posts the next one. Notes when each came and which pointer the window showed.
class PassProbe : public QObject
{
public:
    struct Pass
    {
        qint64 atMs;
        bool busyPointer;
    };

    void start()
    {
        m_clock.start();
        m_passes.clear();
        m_running = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // The passes from start() until now, with one at each end.
    QList<Pass> stop()
    {
        m_running = false;
        m_passes.append({m_clock.elapsed(), busyPointerShown()});
        return m_passes;
    }

    static bool busyPointerShown()
    {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BusyCursor;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (m_running) {
            m_passes.append({m_clock.elapsed(), busyPointerShown()});
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return true;
    }

private:
    QElapsedTimer m_clock;
    QList<Pass> m_passes;
    bool m_running = false;
};

qint64 longestGapMs(const QList<PassProbe::Pass> &passes)
{
    qint64 longest = passes.first().atMs;
    for (qsizetype i = 1; i < passes.size(); ++i)
        longest = std::max(longest, passes.at(i).atMs - passes.at(i - 1).atMs);
    return longest;
}

void fillBand(PanelWindow &window, Band band, int filled)
{
    SlotGrid &grid = window.slotGrid(band);
    for (int index = 0; index < filled; ++index) {
        grid.frequencyBox(index)->setText(band == Band::FM ? "98500" : "1000");
        grid.nameBox(index)->setText("Radio");
    }
}

// Slots in a run that lasts longer than a drain tick.
constexpr int RunSlots = 5;

} // namespace

// The window keeps answering the window system while a command waits on the line, and
// nothing of the user's, and nothing else that reads the line, runs meanwhile.
class TestAnswering : public QObject
{
    Q_OBJECT

private slots:
    void windowAnswersThroughoutACommand_data();
    void windowAnswersThroughoutACommand();
    void inputDuringAnAmRunWaitsForItsEnd();
    void drainWaitsForTheCommand_data();
    void drainWaitsForTheCommand();
};

void TestAnswering::windowAnswersThroughoutACommand_data()
{
    QTest::addColumn<bool>("memoryRun");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("leastMs");
    QTest::newRow("20-slot AM memory run") << true << false << 20 * 390;
    QTest::newRow("slider, silent receiver") << false << true << 3 * 300;
}

void TestAnswering::windowAnswersThroughoutACommand()
{
    QFETCH(bool, memoryRun);
    QFETCH(bool, silent);
    QFETCH(int, leastMs);
    SimReceiver::Options options;
    options.silent = silent;
    SimFixture panel(options);
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fillBand(window, Band::AM, SlotCount);
    int paints = 0;
    QPushButton *memory = window.memoryButton(Band::AM);
    struct PaintCounter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    counter.count = &paints;
    memory->installEventFilter(&counter);

    PassProbe probe;
    probe.start();
    if (memoryRun)
        memory->click();
    else
        QTest::keyClick(window.slider(propertyNumber("am.mute-slope")), Qt::Key_Right);
    const QList<PassProbe::Pass> passes = probe.stop();

    const qint64 tookMs = passes.last().atMs;
    const qint64 longest = longestGapMs(passes);
    qInfo("command %lld ms, %lld passes, longest gap %lld ms", tookMs, qint64(passes.size()),
          longest);
    QVERIFY2(tookMs >= leastMs, qPrintable(QString::number(tookMs)));
    QVERIFY2(longest <= 50, qPrintable(QString("longest gap %1 ms").arg(longest)));
    // The disabled "Memory" button was drawn as such while its run went on.
    if (memoryRun)
        QVERIFY(paints > 0);
    // The busy pointer from about 200 ms into the command until its end, never before.
    for (const PassProbe::Pass &pass : passes.mid(0, passes.size() - 1)) {
        if (pass.atMs < 150)
            QVERIFY2(!pass.busyPointer, qPrintable(QString::number(pass.atMs)));
        else if (pass.atMs > 300)
            QVERIFY2(pass.busyPointer, qPrintable(QString::number(pass.atMs)));
    }
    QVERIFY(!PassProbe::busyPointerShown());
    QCOMPARE(panel.serial.replyCounts().timedOut, quint64(silent ? 3 : 0));
}

// Timers stand in for input here: they do not run inside a wait either, so what a timer asks
// for during an AM run (which lets no events run after its start) comes after it, in order.
void TestAnswering::inputDuringAnAmRunWaitsForItsEnd()
{
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    fillBand(window, Band::AM, 2);
    window.slotGrid(Band::FM).frequencyBox(3)->setText("101700");
    bool firedInRun = false;
    QTimer::singleShot(50, &window, [&] {
        firedInRun = !window.memoryButton(Band::AM)->isEnabled();
        window.slotGrid(Band::FM).tuneButton(3)->click();
        QTest::keyClick(window.slider(propertyNumber("volume")), Qt::Key_Left);
    });
    window.memoryButton(Band::AM)->click();
    // Taken once the run is over, while the line still counts as busy: they go out behind it.
    AWAIT_COMPARE(panel.commandTexts(), (QStringList{"m 1 1000 Radio", "m 2 1000 Radio", "f 101700",
                                                     propertyText("volume", 62)}));
    QVERIFY(!firedInRun);
    QCOMPARE(panel.sim.receivedBytes(), QByteArray("m1\r1000\rRadio\rm2\r1000\rRadio\r"
                                                   "f101700\rp0\r62\r"));
}

void TestAnswering::drainWaitsForTheCommand_data()
{
    QTest::addColumn<bool>("fm");
    // An AM slot leaves the reply to its name line unread: it is dropped before the next
    // slot's letter, the last one by the drain after the run, one reply per slot.
    QTest::addColumn<int>("repliesLeft");
    QTest::newRow("FM run, a tick in each event run") << true << 0;
    QTest::newRow("AM run, no events run") << false << RunSlots;
}

// The receiver talks on its own all through the run, without line ends, so that the bytes
// around a reply show whether anything besides its READSTRING took a part of it.
void TestAnswering::drainWaitsForTheCommand()
{
    QFETCH(bool, fm);
    const Band band = fm ? Band::FM : Band::AM;
    QFETCH(int, repliesLeft);
    SimReceiver::Options chatty;
    chatty.unsolicitedEveryMs = 25;
    chatty.unsolicitedText = "*";
    SimFixture panel(chatty);
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    fillBand(window, band, RunSlots);
    QPushButton *memory = window.memoryButton(band);
    panel.serial.commandUnderWay = [memory] { return !memory->isEnabled(); };
    AWAIT_VERIFY(!panel.serial.drained.isEmpty());
    panel.serial.drained.clear();
    panel.serial.replies.clear();

    QElapsedTimer run;
    run.start();
    memory->click();
    QVERIFY(run.elapsed() > ControlPanel::DrainIntervalMs + 100);

    QCOMPARE(panel.serial.drainCallsInCommand, 0);
    QCOMPARE(panel.serial.replies.size(), 3 * RunSlots);
    const QRegularExpression ownReply("^\\**OK$");
    for (const QByteArray &reply : std::as_const(panel.serial.replies))
        QVERIFY2(ownReply.match(QString::fromLatin1(reply)).hasMatch(), reply.constData());
    QCOMPARE(panel.serial.replyCounts().timedOut, quint64(0));
    AWAIT_VERIFY(panel.serial.drained.size() >= 4);
    QByteArray drained = panel.serial.drained;
    QCOMPARE(drained.replace('*', ""), QByteArray("OK\r\n").repeated(repliesLeft));
}

QTEST_MAIN(TestAnswering)
#include "test_answering.moc"
