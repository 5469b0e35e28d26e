#include "controlpanel.h"
#include "fakepanelview.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

// A port that the system took away (an adapter pulled out) and that is back: the panel opens
// it again between commands, under the name it now has, and keeps that name for the next
// start.
class TestPortComesBack : public QObject
{
    Q_OBJECT

private slots:
    void reopenedPortIsKept_data();
    void reopenedPortIsKept();
};

namespace {

// An adapter that comes back, under a new device name when movedTo is set.
class ReturningSerialLibrary : public RecordingSerialLibrary
{
public:
    Reopening reopenIfBack() override
    {
        calls.append("look for the port");
        if (!back)
            return {};
        open = true;
        return {true, movedTo};
    }

    bool back = false;
    QString movedTo;
};

} // namespace

void TestPortComesBack::reopenedPortIsKept_data()
{
    QTest::addColumn<QString>("movedTo");
    QTest::addColumn<QString>("kept");
    QTest::newRow("back under its own name") << QString() << "ttyUSB0";
    QTest::newRow("back under a new name") << "ttyUSB1"
                                           << "ttyUSB1";
}

void TestPortComesBack::reopenedPortIsKept()
{
    QFETCH(QString, movedTo);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    ReturningSerialLibrary serial;
    FakePanelView view(serial);
    ControlPanel panel(serial, view, dir.path());
    panel.startUp(QString("ttyUSB0"));
    serial.open = false;
    panel.drainTick();
    QCOMPARE(view.portState, PortState::Gone);
    panel.drainTick();
    QCOMPARE(view.portState, PortState::Gone);

    serial.back = true;
    serial.movedTo = movedTo;
    serial.calls.clear();
    panel.drainTick();
    QCOMPARE(view.portState, PortState::Answering);
    // The time base and the read time-out are set again, as after every open.
    QCOMPARE(serial.callsOf("TIMEINIT").size(), 1);
    QCOMPARE(serial.callsOf("TIMEOUTS"), QStringList{"TIMEOUTS 300"});
    QCOMPARE(view.portBox, kept);
    QVERIFY(panel.requestClose());
    QCOMPARE(fileBytes(QDir(dir.path()).filePath("COM.ini")), kept.toLatin1() + "\r\n");
}

QTEST_GUILESS_MAIN(TestPortComesBack)
#include "test_portcomesback.moc"
