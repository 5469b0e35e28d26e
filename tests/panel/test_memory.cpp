#include "panelfixture.h"

#include <QLabel>
#include <QTimer>

// Writing the station slots into the receiver's memories with the "Memory" buttons, and what
// happens to the user's requests while a run lets window events through.
class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void emptyBandSendsNothing_data();
    void emptyBandSendsNothing();
    void onlySlotsAboveTheThresholdAreWritten_data();
    void onlySlotsAboveTheThresholdAreWritten();
    void requestsDuringARunWaitForIt();
    void closeDuringARunClosesAfterIt();
    void openDuringARunTakesTheNameAtThePress();
};

namespace {

QString numberBytes(int n)
{
    return (n >= 10 ? QString::number(48 + n / 10) + ' ' : QString()) +
           QString::number(48 + n % 10);
}

QString textBytes(const QString &text)
{
    QString bytes;
    for (QChar c : text)
        bytes += QString::number(c.unicode()) + " pause 20 ";
    return bytes;
}

QString fmSlot(int memory, const QString &frequency)
{
    return "110 | pause 10 " + numberBytes(memory) + " 13 | " + textBytes(frequency) +
           "13 | pause 200";
}

QString amSlot(int memory, const QString &frequency, const QString &name)
{
    return "109 | pause 10 " + numberBytes(memory) + " 13 | " + textBytes(frequency) + "13 | " +
           textBytes(name) + "13 pause 200";
}

void fillBand(PanelFixture &panel, bool fm, const QStringList &frequencies, const QString &names)
{
    for (int k = 0; k < 20; ++k) {
        panel.frequencyBox(fm ? Band::FM : Band::AM, k)->setText(frequencies.value(k));
        panel.nameBox(fm ? Band::FM : Band::AM, k)->setText(names + QString::number(k));
    }
}

} // namespace

void TestMemory::emptyBandSendsNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("FM") << "Command3";
    QTest::newRow("AM") << "Command4";
}

void TestMemory::emptyBandSendsNothing()
{
    QFETCH(QString, button);
    PanelFixture panel;
    panel.start();
    auto *memory = panel.find<QPushButton>(button);
    QCOMPARE(memory->text(), "Memory");
    QStringList seen;
    QTimer::singleShot(0, [&] { seen << (memory->isEnabled() ? "enabled" : "disabled"); });
    memory->click();
    QCOMPARE(seen, QStringList{"disabled"});
    QVERIFY(panel.serial.calls.isEmpty());
    QVERIFY(memory->isEnabled());
}

void TestMemory::onlySlotsAboveTheThresholdAreWritten_data()
{
    QTest::addColumn<bool>("fm");
    QTest::addColumn<QStringList>("frequencies");
    QTest::addColumn<QString>("expected");

    QStringList fmTwoAndFive{"64000", "98500", "87.5", "64000,5", "64000.5", "abc", "-70000"};
    QTest::newRow("FM slots 2 and 5")
        << true << fmTwoAndFive << fmSlot(2, "98500") + ' ' + fmSlot(5, "64000.5");
    QStringList fmEnds(20);
    fmEnds[0] = "100000";
    fmEnds[9] = "101700 kHz ";
    fmEnds[19] = "  65000";
    QTest::newRow("FM memories 1, 10 and 20, texts whole")
        << true << fmEnds
        << fmSlot(1, "100000") + ' ' + fmSlot(10, "101700 kHz ") + ' ' + fmSlot(20, "  65000");

    QStringList amRows{"149", "149.5", "150", "153,5", "1 5 3", "kHz 153", "&H100"};
    QTest::newRow("AM threshold and names")
        << false << amRows
        << amSlot(2, "149.5", "n1") + ' ' + amSlot(3, "150", "n2") + ' ' +
               amSlot(4, "153,5", "n3") + ' ' + amSlot(5, "1 5 3", "n4") + ' ' +
               amSlot(7, "&H100", "n6");
    QStringList amTen(20);
    amTen[9] = "531 kHz";
    QTest::newRow("AM index 9 is memory 10") << false << amTen << amSlot(10, "531 kHz", "n9");
}

void TestMemory::onlySlotsAboveTheThresholdAreWritten()
{
    QFETCH(bool, fm);
    QFETCH(QStringList, frequencies);
    QFETCH(QString, expected);
    PanelFixture panel;
    panel.start();
    fillBand(panel, fm, frequencies, "n");
    // The other band is full of frequencies that would qualify there: they must stay unsent.
    fillBand(panel, !fm, QStringList(20, "99999"), "x");
    panel.form->memoryButton(fm ? Band::FM : Band::AM)->click();
    QCOMPARE(panel.serial.stream(), expected);
}

void TestMemory::requestsDuringARunWaitForIt()
{
    PanelFixture panel;
    panel.start();
    panel.form->show();
    fillBand(panel, true, {"98500", "", "99000"}, "n");
    fillBand(panel, false, {"531"}, "a");
    auto *fmMemory = panel.form->memoryButton(Band::FM);
    auto *amMemory = panel.form->memoryButton(Band::AM);
    // Requests made while the run lets events through: a slider change, a tune press, the
    // other band's run and "Open". The two volume steps wait as one change, the newer.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(panel.form->slider(0), Qt::Key_Left);
        QTest::keyClick(panel.form->slider(0), Qt::Key_Left);
        panel.frequencyBox(Band::AM, 0)->setText("540");
        panel.form->slotGrid(Band::AM).tuneButton(0)->click();
        amMemory->click();
        QVERIFY(!amMemory->isEnabled());
        panel.form->portBox()->setText("ttyUSB1");
        panel.form->openButton()->click();
        panel.serial.mark("requests made");
    });
    fmMemory->click();

    const QString expected = "requests made " + fmSlot(1, "98500") + ' ' + fmSlot(3, "99000") +
                             " 112 | 48 13 | 54 49 13 | " + "102 | 53 52 48 13 | " +
                             amSlot(1, "540", "a0");
    QCOMPARE(panel.serial.stream(), expected);
    QCOMPARE(panel.serial.calls.mid(panel.serial.calls.size() - 3),
             (QStringList{"OPENCOM ttyUSB1:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"}));
    QCOMPARE(panel.form->valueLabel(0)->text(), " 61 dB");
    QVERIFY(fmMemory->isEnabled());
    QVERIFY(amMemory->isEnabled());
}

void TestMemory::closeDuringARunClosesAfterIt()
{
    PanelFixture panel;
    panel.start();
    panel.form->show();
    fillBand(panel, true, {"98500", "99000"}, "n");
    // Asked for at the event run of slot 1's command: that command ends whole, slot 2 is
    // left unwritten.
    panel.serial.onReadString = [&] {
        panel.serial.onReadString = {};
        QTimer::singleShot(0, [&] {
            QVERIFY(panel.form->close() == false || !panel.form->isVisible());
            panel.serial.mark("close asked");
        });
    };
    panel.form->memoryButton(Band::FM)->click();
    QString slotOne = fmSlot(1, "98500");
    QCOMPARE(panel.serial.stream(), slotOne.replace("110 |", "110 | close asked"));
    QCOMPARE(panel.serial.calls.last(), "CLOSECOM");
    QCOMPARE(panel.serial.callsOf("CLOSECOM").size(), 1);
    QVERIFY(!panel.form->isVisible());
    // Saved after the run, with what the boxes held.
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().startsWith("98500\r\nn0\r\n99000\r\nn1\r\n\r\nn2\r\n"));
    QVERIFY(QFile::exists(panel.path("COM.ini")));
}

void TestMemory::openDuringARunTakesTheNameAtThePress()
{
    PanelFixture panel;
    panel.start();
    panel.form->show();
    fillBand(panel, true, {"98500"}, "n");
    QTimer::singleShot(0, [&] {
        panel.form->portBox()->setText("ttyUSB1");
        panel.form->openButton()->click();
        // Edited again before the "Open" has had its turn.
        panel.form->portBox()->setText("ttyUSB9");
        panel.serial.mark("open pressed");
    });
    panel.find<QPushButton>("Command3")->click();
    QCOMPARE(panel.serial.stream(), "open pressed " + fmSlot(1, "98500"));
    QCOMPARE(panel.serial.callsOf("OPENCOM"), QStringList{"OPENCOM ttyUSB1:38400,N,8,1"});
    // What was opened is what the port file keeps.
    QVERIFY(panel.form->close());
    QFile portFile(panel.path("COM.ini"));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    QCOMPARE(portFile.readAll(), "ttyUSB1\r\n");
}

QTEST_MAIN(TestMemory)
#include "test_memory.moc"
