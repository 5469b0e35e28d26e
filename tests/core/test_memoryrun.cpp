#include "fakepanelview.h"
#include "properties.h"

#include <QSignalSpy>
#include <QtTest>

// A memory run's bytes, slot by slot, and what the user asks for while its events run: the
// requests wait for the run, a close ends it after the slot under way, an "Open" takes the
// name the box held at the press.
class TestMemoryRun : public QObject
{
    Q_OBJECT

private slots:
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

// The events of an FM slot's command run after its letter's reply.
QString fmSlot(int memory, const QString &frequency)
{
    return "110 | events pause 10 " + numberBytes(memory) + " 13 | " + textBytes(frequency) +
           "13 | pause 200";
}

QString amSlot(int memory, const QString &frequency, const QString &name)
{
    return "109 | pause 10 " + numberBytes(memory) + " 13 | " + textBytes(frequency) + "13 | " +
           textBytes(name) + "13 pause 200";
}

} // namespace

void TestMemoryRun::onlySlotsAboveTheThresholdAreWritten_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QStringList>("frequencies");
    QTest::addColumn<QString>("expected");

    QStringList fmTwoAndFive{"64000", "98500", "87.5", "64000,5", "64000.5", "abc", "-70000"};
    QTest::newRow("FM slots 2 and 5")
        << Band::FM << fmTwoAndFive << fmSlot(2, "98500") + ' ' + fmSlot(5, "64000.5");
    QStringList fmEnds(20);
    fmEnds[0] = "100000";
    fmEnds[9] = "101700 kHz ";
    fmEnds[19] = "  65000";
    QTest::newRow("FM memories 1, 10 and 20, texts whole")
        << Band::FM << fmEnds
        << fmSlot(1, "100000") + ' ' + fmSlot(10, "101700 kHz ") + ' ' + fmSlot(20, "  65000");

    QStringList amRows{"149", "149.5", "150", "153,5", "1 5 3", "kHz 153", "&H100"};
    QTest::newRow("AM threshold and names")
        << Band::AM << amRows
        << amSlot(2, "149.5", "n1") + ' ' + amSlot(3, "150", "n2") + ' ' +
               amSlot(4, "153,5", "n3") + ' ' + amSlot(5, "1 5 3", "n4") + ' ' +
               amSlot(7, "&H100", "n6");
    QStringList amTen(20);
    amTen[9] = "531 kHz";
    QTest::newRow("AM index 9 is memory 10") << Band::AM << amTen << amSlot(10, "531 kHz", "n9");
}

void TestMemoryRun::onlySlotsAboveTheThresholdAreWritten()
{
    QFETCH(Band, band);
    QFETCH(QStringList, frequencies);
    QFETCH(QString, expected);
    PanelOnFakeView p;
    p.start();
    p.view.fill(band, frequencies, "n");
    // The other band is full of frequencies that would qualify there: they must stay unsent.
    p.view.fill(band == Band::FM ? Band::AM : Band::FM, QStringList(20, "99999"), "x");
    p.panel.pressMemory(band);
    // The run lets events run once before its first slot.
    QCOMPARE(p.serial.stream(), "events " + expected);
}

void TestMemoryRun::requestsDuringARunWaitForIt()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500", "", "99000"}, "n");
    p.view.fill(Band::AM, {"531"}, "a");
    // Requests made at the run's first event run: two volume steps, a tune press, the other
    // band's run and "Open". The two volume steps wait as one change, the newer.
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 1)
            return;
        p.panel.commitSlider(propertyNumber("volume"), 62);
        p.panel.commitSlider(propertyNumber("volume"), 61);
        p.view.boxes[{Band::AM, SlotColumn::Frequency, 0}] = "540";
        p.panel.pressTune(Band::AM, 0);
        p.panel.pressMemory(Band::AM);
        QVERIFY(!p.view.memoryEnabled.value(Band::AM, true));
        p.view.portBox = "ttyUSB1";
        p.panel.pressOpen();
        p.serial.mark("requests made");
    };
    p.panel.pressMemory(Band::FM);

    // Between two waiting commands the events run again; the AM run lets them run at its start.
    const QString expected = "events requests made " + fmSlot(1, "98500") + ' ' +
                             fmSlot(3, "99000") + " events " + propertyStream("volume", 61) +
                             " events " + "102 | 53 52 48 13 | events events " +
                             amSlot(1, "540", "a0") + " events";
    QCOMPARE(p.serial.stream(), expected);
    QCOMPARE(p.serial.calls.mid(p.serial.calls.size() - 3),
             (QStringList{"OPENCOM ttyUSB1:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"}));
    QCOMPARE(p.view.captions.value(0), " 61 dB");
    QVERIFY(p.view.memoryEnabled.value(Band::FM));
    QVERIFY(p.view.memoryEnabled.value(Band::AM));
}

void TestMemoryRun::closeDuringARunClosesAfterIt()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500", "99000"}, "n");
    QSignalSpy closeDue(&p.panel, &ControlPanel::closeDue);
    // Asked for at the event run of slot 1's command: that command ends whole, slot 2 is
    // left unwritten.
    bool letterAnswered = false;
    bool closeAsked = false;
    p.serial.onReadString = [&] { letterAnswered = true; };
    p.view.onEvents = [&] {
        if (!letterAnswered || closeAsked)
            return;
        closeAsked = true;
        QVERIFY(!p.panel.requestClose());
        p.serial.mark("close asked");
    };
    p.panel.pressMemory(Band::FM);
    QString slotOne = fmSlot(1, "98500");
    // The shutdown waits behind the run, so the events run once more between the two.
    QCOMPARE(p.serial.stream(),
             "events " + slotOne.replace("110 | events", "110 | events close asked") + " events");
    QCOMPARE(p.serial.calls.last(), "CLOSECOM");
    QCOMPARE(p.serial.callsOf("CLOSECOM").size(), 1);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(closeDue.count(), 1);
    // Saved after the run, with what the boxes held.
    QFile stations(p.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().startsWith("98500\r\nn0\r\n99000\r\nn1\r\n\r\nn2\r\n"));
    QVERIFY(QFile::exists(p.path("COM.ini")));
}

void TestMemoryRun::openDuringARunTakesTheNameAtThePress()
{
    PanelOnFakeView p;
    p.start();
    p.view.fill(Band::FM, {"98500"}, "n");
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != 1)
            return;
        p.view.portBox = "ttyUSB1";
        p.panel.pressOpen();
        // Edited again before the "Open" has had its turn.
        p.view.portBox = "ttyUSB9";
        p.serial.mark("open pressed");
    };
    p.panel.pressMemory(Band::FM);
    QCOMPARE(p.serial.stream(), "events open pressed " + fmSlot(1, "98500") + " events");
    QCOMPARE(p.serial.callsOf("OPENCOM"), QStringList{"OPENCOM ttyUSB1:38400,N,8,1"});
    // What was opened is what the port file keeps.
    QVERIFY(p.panel.requestClose());
    QFile portFile(p.path("COM.ini"));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    QCOMPARE(portFile.readAll(), "ttyUSB1\r\n");
}

QTEST_GUILESS_MAIN(TestMemoryRun)
#include "test_memoryrun.moc"
