#include "controlpanel.h"
#include "fakepanelview.h"

#include <QTemporaryDir>
#include <QtTest>

// A memory run reads each slot's texts when they go out, so an edit that the user makes while
// the run lets window events through is what the receiver gets.
class TestMemoryRunEdits : public QObject
{
    Q_OBJECT

private slots:
    void editAtAnEventRunIsWhatGoesOut_data();
    void editAtAnEventRunIsWhatGoesOut();
    void tunePressedDuringARunSendsTheTextOfThePress();
};

namespace {

// The bytes the receiver got, as it would log them.
QByteArray bytesSent(const QStringList &calls)
{
    QByteArray bytes;
    for (const QString &call : calls) {
        if (call.startsWith("SENDBYTE "))
            bytes += char(call.mid(9).toInt());
    }
    return bytes;
}

} // namespace

void TestMemoryRunEdits::editAtAnEventRunIsWhatGoesOut_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QStringList>("frequencies");
    // The run's event runs count from 1, the one at its start; then one in each FM slot's
    // command, right after its letter's reply.
    QTest::addColumn<int>("atEventRun");
    QTest::addColumn<SlotColumn>("column");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");

    const QStringList three{"98500", "99000", "99500"};
    QTest::newRow("FM slot 2 edited in its own command")
        << Band::FM << three << 3 << SlotColumn::Frequency << 1 << "101700"
        << QByteArray("n1\r98500\rn2\r101700\rn3\r99500\r");
    QTest::newRow("FM slot 1 edited in its own command")
        << Band::FM << three << 2 << SlotColumn::Frequency << 0 << "100100"
        << QByteArray("n1\r100100\rn2\r99000\rn3\r99500\r");
    QTest::newRow("FM slot 3 edited in slot 1's command")
        << Band::FM << three << 2 << SlotColumn::Frequency << 2 << "102500"
        << QByteArray("n1\r98500\rn2\r99000\rn3\r102500\r");
    QTest::newRow("FM slot 3 taken below the threshold in slot 2's command")
        << Band::FM << three << 3 << SlotColumn::Frequency << 2 << "87.5"
        << QByteArray("n1\r98500\rn2\r99000\r");
    QTest::newRow("FM slot 2 filled in slot 1's command")
        << Band::FM << QStringList{"98500", "", "99500"} << 2 << SlotColumn::Frequency << 1
        << "90000" << QByteArray("n1\r98500\rn2\r90000\rn3\r99500\r");
    QTest::newRow("AM name edited at the run's start")
        << Band::AM << QStringList{"531", "999"} << 1 << SlotColumn::Name << 1 << "Late"
        << QByteArray("m1\r531\rStation0\rm2\r999\rLate\r");
    QTest::newRow("AM frequency edited at the run's start")
        << Band::AM << QStringList{"531", "999"} << 1 << SlotColumn::Frequency << 0 << "1602"
        << QByteArray("m1\r1602\rStation0\rm2\r999\rStation1\r");
}

void TestMemoryRunEdits::editAtAnEventRunIsWhatGoesOut()
{
    QFETCH(Band, band);
    QFETCH(QStringList, frequencies);
    QFETCH(int, atEventRun);
    QFETCH(SlotColumn, column);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    FakePanelView view(serial);
    ControlPanel panel(serial, view, dir.path());
    panel.startUp();
    view.fill(band, frequencies, "Station");
    serial.calls.clear();
    int eventRuns = 0;
    view.onEvents = [&] {
        if (++eventRuns == atEventRun)
            view.boxes[{band, column, index}] = text;
    };
    panel.pressMemory(band);
    QVERIFY(eventRuns >= atEventRun);
    QCOMPARE(bytesSent(serial.calls), sent);
}

// A tune pressed while the run lets events through waits for the run's end, and sends the
// frequency as it read at the press, not as the box reads by then.
void TestMemoryRunEdits::tunePressedDuringARunSendsTheTextOfThePress()
{
    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    FakePanelView view(serial);
    ControlPanel panel(serial, view, dir.path());
    panel.startUp();
    view.fill(Band::FM, {"98500"});
    view.fill(Band::AM, {"531"});
    serial.calls.clear();
    view.onEvents = [&] {
        view.onEvents = {};
        panel.pressTune(Band::AM, 0);
        view.boxes[{Band::AM, SlotColumn::Frequency, 0}] = "1602";
    };
    panel.pressMemory(Band::FM);
    QCOMPARE(bytesSent(serial.calls), QByteArray("n1\r98500\rf531\r"));
}

QTEST_GUILESS_MAIN(TestMemoryRunEdits)
#include "test_memoryrunedits.moc"
