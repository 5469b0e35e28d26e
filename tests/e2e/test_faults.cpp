#include "await.h"
#include "properties.h"
#include "simfixture.h"
#include "slotgrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

// A receiver that misbehaves: the panel must never hang or crash, every memory run must end
// with its button enabled again, and the station lists saved at exit must be what the boxes
// held.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void misbehavingReceiver_data();
    void misbehavingReceiver();
    void portBoxTellsSilenceAndAVanishedDevice();
};

namespace {

qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

QByteArray expectedStationFile(PanelWindow &window)
{
    QByteArray bytes;
    for (Band band : {Band::FM, Band::AM}) {
        const SlotGrid &grid = window.slotGrid(band);
        for (int k = 0; k < SlotCount; ++k)
            bytes += grid.frequencyBox(k)->text().toLatin1() + "\r\n" +
                     grid.nameBox(k)->text().toLatin1() + "\r\n";
    }
    return bytes;
}

} // namespace

void TestFaults::misbehavingReceiver_data()
{
    QTest::addColumn<SimReceiver::Options>("options");
    // How long the receiver misbehaves before the memory runs start.
    QTest::addColumn<int>("soakMs");
    // Whether the receiver still sees every command whole.
    QTest::addColumn<bool>("commandsArrive");

    SimReceiver::Options vanish;
    vanish.vanishAfterCommands = 2;
    QTest::newRow("vanishes in the middle of a run") << vanish << 0 << false;
    SimReceiver::Options flood;
    flood.flood = true;
    QTest::newRow("floods the line") << flood << 3000 << true;
    SimReceiver::Options garbage;
    garbage.garbage = true;
    QTest::newRow("answers with garbage") << garbage << 0 << true;
    SimReceiver::Options longReply;
    longReply.longReply = true;
    QTest::newRow("64 KiB reply without a line end") << longReply << 0 << true;
    SimReceiver::Options justUnder;
    justUnder.replyDelayMs = 250;
    QTest::newRow("answers just inside the time-out") << justUnder << 0 << true;
    SimReceiver::Options justOver;
    justOver.replyDelayMs = 350;
    QTest::newRow("answers just after the time-out") << justOver << 0 << true;
}

void TestFaults::misbehavingReceiver()
{
    QFETCH(SimReceiver::Options, options);
    QFETCH(int, soakMs);
    QFETCH(bool, commandsArrive);

    SimFixture panel(options);
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    SlotGrid &fm = window.slotGrid(Band::FM);
    SlotGrid &am = window.slotGrid(Band::AM);
    for (int k = 0; k < 3; ++k) {
        fm.frequencyBox(k)->setText(QString::number(98000 + k));
        fm.nameBox(k)->setText(QString::fromUtf8("Sender, \"%1\" ä").arg(k));
        am.frequencyBox(k)->setText(QString::number(600 + k));
        am.nameBox(k)->setText(QString("AM %1").arg(k));
    }

    const qint64 residentBefore = residentKiB();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(soakMs);
    // The drain runs once a second; the window must have kept answering meanwhile.
    QVERIFY2(clock.elapsed() < soakMs + 1500, qPrintable(QString::number(clock.elapsed())));

    for (Band band : {Band::FM, Band::AM}) {
        QPushButton *memory = window.memoryButton(band);
        clock.restart();
        memory->click();
        // Three slots: each at most three reply time-outs plus its pauses, with room to spare.
        QVERIFY2(clock.elapsed() < 3 * (3 * 300 + 400) + 1500,
                 qPrintable(QString("run took %1 ms").arg(clock.elapsed())));
        QVERIFY(memory->isEnabled());
    }
    // One more drain, for what the runs left among the received bytes.
    QMetaObject::invokeMethod(window.drainTimer(), "timeout");
    QVERIFY2(residentKiB() - residentBefore < 64 * 1024,
             qPrintable(QString("grew by %1 KiB").arg(residentKiB() - residentBefore)));

    if (commandsArrive) {
        const QStringList commands = panel.commandTexts();
        QCOMPARE(commands.mid(commands.size() - 6),
                 (QStringList{"n 1 98000", "n 2 98001", "n 3 98002", "m 1 600 AM 0", "m 2 601 AM 1",
                              "m 3 602 AM 2"}));
    }

    const QByteArray expected = expectedStationFile(window);
    QVERIFY(window.close());
    QVERIFY(!panel.serial.isOpen());
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QCOMPARE(stations.readAll(), expected);
}

// The real library on a pseudo-terminal: silence, answers again, then the device gone.
void TestFaults::portBoxTellsSilenceAndAVanishedDevice()
{
    SimFixture panel;
    QVERIFY(panel.started);
    QLineEdit *box = panel.window->portBox();
    const QColor normal = box->palette().color(QPalette::Base);
    auto tinted = [&] { return box->palette().color(QPalette::Base) != normal; };
    QScrollBar *volume = panel.window->slider(propertyNumber("volume"));

    SimReceiver::Options silent;
    silent.silent = true;
    panel.sim.setOptions(silent);
    QTest::keyClick(volume, Qt::Key_Left);
    QVERIFY(tinted());
    QVERIFY2(box->toolTip().contains("No reply"), qPrintable(box->toolTip()));

    silent.silent = false;
    panel.sim.setOptions(silent);
    QTest::keyClick(volume, Qt::Key_Left);
    QVERIFY(!tinted());

    panel.sim.vanish();
    AWAIT_VERIFY(tinted());
    QVERIFY2(box->toolTip().contains("Gone"), qPrintable(box->toolTip()));
    QCOMPARE(panel.commandTexts(),
             (QStringList{propertyText("volume", 62), propertyText("volume", 61)}));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
