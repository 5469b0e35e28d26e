#include "controlpanel.h"
#include "fakepanelview.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The panel's sequencing on a window without widgets: start-up order, memory runs, and a
// close asked for while a command is under way.
class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    void startUpOrder_data();
    void startUpOrder();
    void settingsLiveInTheFolderHandedIn();
    void portGivenAtStartUpIsOpenedAndKept();
    void memoryRunWritesQualifyingSlots_data();
    void memoryRunWritesQualifyingSlots();
    void closeWhileBusyWaitsForTheRun_data();
    void closeWhileBusyWaitsForTheRun();
    void closeBehindWaitingCommandsDropsThem();
};

namespace {

struct Panel
{
    Panel() : view(serial), panel(serial, view, dir.path()) {}

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    RecordingSerialLibrary serial;
    FakePanelView view;
    ControlPanel panel;
};

// The memories a run wrote, in order, read off the serial log: the slot number follows each
// memory command's letter and its reply.
QList<int> memoriesWritten(const QStringList &calls, int letter)
{
    QList<int> memories;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i) != QString("SENDBYTE %1").arg(letter))
            continue;
        int number = 0;
        for (int j = i + 1; j < calls.size() && calls.at(j) != "SENDBYTE 13"; ++j) {
            if (calls.at(j).startsWith("SENDBYTE "))
                number = number * 10 + calls.at(j).mid(9).toInt() - '0';
        }
        memories << number;
    }
    return memories;
}

} // namespace

void TestControlPanel::startUpOrder_data()
{
    QTest::addColumn<int>("openResult");
    QTest::addColumn<QStringList>("expected");
    const QStringList before{"port box COM1:", "OPENCOM COM1::38400,N,8,1"};
    const QStringList after{"TIMEINIT", "TIMEOUTS 300", "station boxes filled"};
    QTest::newRow("port opens") << 1 << before + after;
    QTest::newRow("port fails: the message comes before the time base")
        << 0 << before + QStringList{"message COM Interface Error"} + after;
}

void TestControlPanel::startUpOrder()
{
    QFETCH(int, openResult);
    QFETCH(QStringList, expected);
    Panel p;
    p.serial.openResult = int16_t(openResult);
    p.panel.startUp();
    QCOMPARE(p.serial.calls, expected);
}

void TestControlPanel::settingsLiveInTheFolderHandedIn()
{
    Panel p;
    QFile port(p.path("COM.ini"));
    QVERIFY(port.open(QIODevice::WriteOnly));
    port.write("ttyUSB3\r\n");
    port.close();
    p.panel.startUp();
    QCOMPARE(p.serial.callsOf("OPENCOM"), QStringList{"OPENCOM ttyUSB3:38400,N,8,1"});
    p.view.boxes[{Band::AM, SlotColumn::Name, 19}] = "last";
    QVERIFY(p.panel.requestClose());
    QFile stations(p.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().endsWith("\r\nlast\r\n"));
}

// The command line's port is taken as if typed into the port box and opened: opened instead
// of the port file's, shown in the box, written to the port file at exit.
void TestControlPanel::portGivenAtStartUpIsOpenedAndKept()
{
    Panel p;
    QFile port(p.path("COM.ini"));
    QVERIFY(port.open(QIODevice::WriteOnly));
    port.write("ttyUSB3\r\n");
    port.close();
    p.panel.startUp(QString("rfc2217://[::1]:2000"));
    QCOMPARE(p.serial.callsOf("OPENCOM"), QStringList{"OPENCOM rfc2217://[::1]:2000:38400,N,8,1"});
    QCOMPARE(p.view.portBox, QString("rfc2217://[::1]:2000"));
    QVERIFY(p.panel.requestClose());
    QVERIFY(port.open(QIODevice::ReadOnly));
    QCOMPARE(port.readAll(), QByteArray("rfc2217://[::1]:2000\r\n"));
}

void TestControlPanel::memoryRunWritesQualifyingSlots_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<QStringList>("frequencies");
    QTest::addColumn<QList<int>>("memories");
    QTest::newRow("FM: threshold itself passed over, just above written")
        << Band::FM << QStringList{"64000", "64000.5", "", "98500"} << QList<int>{2, 4};
    QTest::newRow("FM: MHz and a comma read too low")
        << Band::FM << QStringList{"87.5", "64000,5", "-98500", "FM"} << QList<int>{};
    QTest::newRow("AM: 149 passed over, 149.5 and blanks between digits written")
        << Band::AM << QStringList{"149", "149.5", "1 5 3", "153,5"} << QList<int>{2, 3, 4};
    QTest::newRow("AM: memory 20 and memory 10")
        << Band::AM << QStringList{"", "", "", "", "", "", "", "", "", "531",
                                   "", "", "", "", "", "", "", "", "", "1602"}
        << QList<int>{10, 20};
}

void TestControlPanel::memoryRunWritesQualifyingSlots()
{
    QFETCH(Band, band);
    QFETCH(QStringList, frequencies);
    QFETCH(QList<int>, memories);
    Panel p;
    p.panel.startUp();
    p.view.fill(band, frequencies, "Station");
    p.serial.calls.clear();
    bool disabledDuringRun = false;
    p.view.onEvents = [&] { disabledDuringRun = !p.view.memoryEnabled.value(band, true); };
    p.panel.pressMemory(band);
    QCOMPARE(memoriesWritten(p.serial.calls, band == Band::FM ? 'n' : 'm'), memories);
    QVERIFY(disabledDuringRun);
    QVERIFY(p.view.memoryEnabled.value(band));
    // Events run once at the start, and once more in every FM slot's command.
    const int eventRuns = 1 + (band == Band::FM ? int(memories.size()) : 0);
    QCOMPARE(p.serial.calls.count("events"), eventRuns);
}

void TestControlPanel::closeWhileBusyWaitsForTheRun_data()
{
    QTest::addColumn<int>("atEventRun");
    QTest::addColumn<QList<int>>("written");
    QTest::newRow("at the run's start: no slot under way") << 1 << QList<int>{};
    QTest::newRow("in slot 1's command: it ends whole") << 2 << QList<int>{1};
    QTest::newRow("in slot 3's command") << 4 << QList<int>{1, 2, 3};
}

// A close ends a memory run once the slot command under way is over; the rest of the run is
// not written, and the lists are saved.
void TestControlPanel::closeWhileBusyWaitsForTheRun()
{
    QFETCH(int, atEventRun);
    QFETCH(QList<int>, written);
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500", "99000", "99500", "100000", "100500"});
    p.serial.calls.clear();
    QSignalSpy closeDue(&p.panel, &ControlPanel::closeDue);
    int eventRuns = 0;
    p.view.onEvents = [&] {
        if (++eventRuns != atEventRun)
            return;
        QVERIFY(!p.panel.requestClose());
        p.serial.mark("close asked");
        QVERIFY(!p.panel.isShutDown());
    };
    p.panel.pressMemory(Band::FM);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(closeDue.count(), 1);
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), written);
    // Each slot that went out went out whole, down to its closing pause.
    QCOMPARE(p.serial.calls.count("DELAY 200"), written.size());
    QCOMPARE(p.serial.calls.last(), "CLOSECOM");
    QVERIFY(QFile::exists(p.path("Trelmofreq.ini")));
    // Once shut down, the window may close at once.
    QVERIFY(p.panel.requestClose());
    QCOMPARE(p.serial.callsOf("CLOSECOM").size(), 1);
}

// Forty slider steps wait behind a run on a silent receiver; a close that the window takes
// between two commands ends the panel without sending them.
void TestControlPanel::closeBehindWaitingCommandsDropsThem()
{
    Panel p;
    p.panel.startUp();
    p.view.fill(Band::FM, {"98500"});
    p.serial.answering = false;
    p.serial.calls.clear();
    int eventRuns = 0;
    p.view.onEvents = [&] {
        ++eventRuns;
        if (eventRuns == 1) {
            for (int step = 0; step < 40; ++step)
                p.panel.commitSlider(0, int16_t(62 - step));
        }
        // The first pass after the run's last command: the close the user asked for.
        if (eventRuns == 3) {
            QVERIFY(!p.panel.requestClose());
            p.serial.mark("close asked");
        }
    };
    p.panel.pressMemory(Band::FM);
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(memoriesWritten(p.serial.calls, 'n'), QList<int>{1});
    QVERIFY(!p.serial.calls.contains("SENDBYTE 112"));
    QCOMPARE(p.serial.calls.last(), "CLOSECOM");
}

QTEST_GUILESS_MAIN(TestControlPanel)
#include "test_controlpanel.moc"
