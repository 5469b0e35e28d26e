#include "properties.h"
#include "simfixture.h"
#include "slotgrid.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

// The panel against the simulated receiver over a real pseudo-terminal.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void startUpOpensThePortNamedInThePortFile();
    void missingDeviceIsExplained();
    void tuneSendsTheSlotText_data();
    void tuneSendsTheSlotText();
    void eachLineWaitsForTheReplyBefore();
    void silentReceiverCostsThreeTimeOuts();
    void requestsDuringAnFmRunWaitAndRunInOrder();
    void closeDuringARunDropsWhatWaits();
    void longRunShowsItsProgress_data();
    void longRunShowsItsProgress();
    void unplugMidRunNamesTheSlotsNotWritten();
};

void TestEndToEnd::startUpOpensThePortNamedInThePortFile()
{
    SimFixture panel;
    QVERIFY(panel.started);
    QVERIFY(panel.messages.isEmpty());
    QVERIFY(panel.serial.isOpen());
    panel.window->show();
    panel.window->close();
    QVERIFY(!panel.serial.isOpen());
}

void TestEndToEnd::missingDeviceIsExplained()
{
    SimFixture panel;
    QVERIFY(panel.started);
    panel.window->portBox()->setText("/dev/no-such-receiver");
    panel.window->openButton()->click();
    QCOMPARE(panel.messages.size(), 1);
    QVERIFY2(panel.messages.first().startsWith("COM Interface Error\n\nThere is no serial port "
                                               "\"/dev/no-such-receiver\""),
             qPrintable(panel.messages.first()));
    QVERIFY(!panel.serial.isOpen());
}

void TestEndToEnd::tuneSendsTheSlotText_data()
{
    QTest::addColumn<bool>("fm");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("FM slot 1") << true << 0 << "98500";
    QTest::newRow("AM slot 20") << false << 19 << " 531 kHz";
}

void TestEndToEnd::tuneSendsTheSlotText()
{
    QFETCH(bool, fm);
    QFETCH(int, index);
    QFETCH(QString, text);
    SimFixture panel;
    QVERIFY(panel.started);
    SlotGrid &grid = panel.window->slotGrid(fm ? Band::FM : Band::AM);
    grid.frequencyBox(index)->setText(text);
    grid.frequencyBox(index == 0 ? 1 : 0)->setText("12345");
    grid.nameBox(index)->setText("name");
    grid.tuneButton(index)->click();
    QVERIFY(panel.sim.waitForCommands(1, 2000));
    QCOMPARE(panel.commandTexts(), QStringList{"f " + text});
    QCOMPARE(panel.sim.receivedBytes(), "f" + text.toLatin1() + "\r");
}

void TestEndToEnd::eachLineWaitsForTheReplyBefore()
{
    SimReceiver::Options slow;
    slow.replyDelayMs = 40;
    SimFixture panel(slow);
    QVERIFY(panel.started);
    QTest::keyClick(panel.window->slider(propertyNumber("volume")), Qt::Key_Left);
    QVERIFY(panel.sim.waitForCommands(1, 2000));
    QCOMPARE(panel.commandTexts(), QStringList{propertyText("volume", 62)});
    QCOMPARE(panel.window->valueLabel(propertyNumber("volume"))->text(), " 62 dB");

    // Bytes 1 ("0") and 3 ("6") open the two lines: each must follow the reply before it.
    const QList<SimReceiver::ReceivedByte> bytes = panel.sim.receivedRecords();
    const QList<qint64> replies = panel.sim.replyTimesUs();
    QCOMPARE(bytes.size(), 6);
    QVERIFY(replies.size() >= 2);
    QVERIFY(bytes.at(1).atUs >= replies.at(0));
    QVERIFY(bytes.at(3).atUs >= replies.at(1));
    QVERIFY(bytes.at(1).atUs - bytes.at(0).atUs >= 40000);
}

void TestEndToEnd::silentReceiverCostsThreeTimeOuts()
{
    SimReceiver::Options silent;
    silent.silent = true;
    SimFixture panel(silent);
    QVERIFY(panel.started);
    auto *label = panel.window->valueLabel(propertyNumber("fm.mono"));
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(panel.window->slider(propertyNumber("fm.mono")), Qt::Key_Right);
    const qint64 took = clock.elapsed();
    QCOMPARE(label->text(), " 31 dBuV");
    QVERIFY(panel.sim.waitForBytes(6, 1000));
    QCOMPARE(panel.sim.receivedBytes(), propertyBytes("fm.mono", "31"));
    QVERIFY2(took >= 3 * 300 - 30, qPrintable(QString("took %1 ms").arg(took)));
    QVERIFY2(took < 3 * 300 + 600, qPrintable(QString("took %1 ms").arg(took)));
}

void TestEndToEnd::requestsDuringAnFmRunWaitAndRunInOrder()
{
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    SlotGrid &fm = window.slotGrid(Band::FM);
    SlotGrid &am = window.slotGrid(Band::AM);
    fm.frequencyBox(0)->setText("98500");
    fm.frequencyBox(1)->setText("101700");
    am.frequencyBox(4)->setText("531");
    am.nameBox(4)->setText("Rx");
    auto *open = window.openButton();
    window.portBox()->setText(panel.sim.slavePath());

    // Fires while the first slot's command is on the line, so it is handled in the event run
    // of the second slot's command.
    QTimer::singleShot(20, &window, [&] {
        QVERIFY(!window.memoryButton(Band::FM)->isEnabled());
        QTest::keyClick(window.slider(propertyNumber("fm.mute-max")), Qt::Key_Left);
        am.tuneButton(4)->click();
        window.memoryButton(Band::AM)->click();
        open->click();
    });
    window.memoryButton(Band::FM)->click();
    QVERIFY(window.close());

    QVERIFY(!window.isVisible());
    QVERIFY(!panel.serial.isOpen());
    QVERIFY(panel.messages.isEmpty());
    QVERIFY(window.memoryButton(Band::FM)->isEnabled());
    QVERIFY(window.memoryButton(Band::AM)->isEnabled());
    QCOMPARE(panel.commandTexts(),
             (QStringList{"n 1 98500", "n 2 101700", propertyText("fm.mute-max", 15), "f 531",
                          "m 5 531 Rx"}));
    QCOMPARE(panel.sim.receivedBytes(), "n1\r98500\rn2\r101700\r" +
                                            propertyBytes("fm.mute-max", "15") +
                                            "f531\rm5\r531\rRx\r");
}

// The user is leaving: the run ends after the slot under way, the clicks waiting behind it are
// dropped, and the lists are saved with what the boxes held.
void TestEndToEnd::closeDuringARunDropsWhatWaits()
{
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    SlotGrid &fm = window.slotGrid(Band::FM);
    fm.frequencyBox(0)->setText("98500");
    fm.frequencyBox(1)->setText("101700");
    // At slot 2's event run, right after the reply to its letter (slot 1 has three replies).
    int replies = 0;
    panel.serial.afterReply = [&] {
        if (++replies != 4)
            return;
        QTimer::singleShot(0, &window, [&] {
            QTest::keyClick(window.slider(propertyNumber("fm.mute-max")), Qt::Key_Left);
            fm.tuneButton(0)->click();
            fm.frequencyBox(2)->setText("99000");
            window.close();
            QVERIFY(window.isVisible());
        });
    };
    window.memoryButton(Band::FM)->click();

    QVERIFY(!window.isVisible());
    QVERIFY(!panel.serial.isOpen());
    // Asked for at slot 2's event run: slot 2 is written whole, slot 3 is not.
    QCOMPARE(panel.commandTexts(), (QStringList{"n 1 98500", "n 2 101700"}));
    QCOMPARE(panel.sim.receivedBytes(), QByteArray("n1\r98500\rn2\r101700\r"));
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().startsWith("98500\r\n\r\n101700\r\n\r\n99000\r\n"));
}

void TestEndToEnd::longRunShowsItsProgress_data()
{
    QTest::addColumn<int>("fmSlots");
    QTest::addColumn<QStringList>("titlesAfterTheFmRun");
    const QString caption = "Kelvane Trelmo-Radio";
    QTest::newRow("one slot, a third of a second: nothing shown") << 1 << QStringList{};
    QTest::newRow("six slots, and an AM run waiting behind them")
        << 6
        << QStringList{"AM memories waiting \u2013 " + caption,
                       "AM memory 1 of 1 \u2013 " + caption, caption};
}

// While a run lasts longer than a second, the title before the caption says which slot of how
// many goes out, and that a run waits; once the line is free the caption stands alone. Every
// title ends in the program's display name, which the window system then adds no second time.
void TestEndToEnd::longRunShowsItsProgress()
{
    QFETCH(int, fmSlots);
    QFETCH(QStringList, titlesAfterTheFmRun);
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    for (int index = 0; index < fmSlots; ++index)
        window.slotGrid(Band::FM).frequencyBox(index)->setText("98500");
    window.slotGrid(Band::AM).frequencyBox(0)->setText("1000");
    QGuiApplication::setApplicationDisplayName("Trelmo-Radio");
    QStringList seen;
    connect(&window, &QWidget::windowTitleChanged, &window,
            [&seen](const QString &title) { seen << title; });
    if (fmSlots > 1)
        QTimer::singleShot(20, &window, [&window] { window.memoryButton(Band::AM)->click(); });
    window.memoryButton(Band::FM)->click();
    QCOMPARE(window.windowTitle(), "Kelvane Trelmo-Radio");
    // Some 310 ms a slot: the title speaks after a second, some slots in, and then names
    // every slot in turn, to the last.
    QStringList fmTitles;
    while (!seen.isEmpty() && seen.first().contains("FM memory"))
        fmTitles << seen.takeFirst();
    for (const QString &title : std::as_const(seen) + fmTitles)
        QVERIFY2(title.endsWith(QGuiApplication::applicationDisplayName()), qPrintable(title));
    QCOMPARE(seen, titlesAfterTheFmRun);
    if (fmSlots == 1) {
        QVERIFY(fmTitles.isEmpty());
        return;
    }
    QVERIFY(!fmTitles.isEmpty());
    const int first = fmSlots + 1 - int(fmTitles.size());
    QVERIFY2(first >= 2, qPrintable(fmTitles.join(" / ")));
    for (int k = first; k <= fmSlots; ++k)
        QCOMPARE(fmTitles.at(k - first),
                 QString("FM memory %1 of %2; AM memories waiting \u2013 Kelvane Trelmo-Radio")
                     .arg(k)
                     .arg(fmSlots));
}

// The adapter goes after five of twenty AM slots: the run writes nothing more and says which
// slots were not written and why, in one message.
void TestEndToEnd::unplugMidRunNamesTheSlotsNotWritten()
{
    SimReceiver::Options vanishing;
    vanishing.vanishAfterCommands = 5;
    SimFixture panel(vanishing);
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    window.show();
    for (int index = 0; index < SlotCount; ++index)
        window.slotGrid(Band::AM).frequencyBox(index)->setText("1000");
    window.memoryButton(Band::AM)->click();
    QCOMPARE(panel.sim.commands().size(), 5);
    QCOMPARE(panel.messages.size(), 1);
    const QString &message = panel.messages.first();
    QVERIFY2(message.startsWith("The AM memories 6 to 20 were not sent.\n\nMemories 6 to 20: "
                                "the port " +
                                panel.sim.slavePath() + " went away"),
             qPrintable(message));
    QVERIFY(window.memoryButton(Band::AM)->isEnabled());
    QCOMPARE(window.windowTitle(), "Kelvane Trelmo-Radio");
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
