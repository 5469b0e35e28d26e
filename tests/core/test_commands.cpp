/*
 * Drives the control panel on the fake window and compares the log of serial calls and window
 * steps with the expected sequence. A test first sets how the port will answer and what the port
 * box holds, then presses "Open" or starts the panel. PanelOnFakeView::start() empties the log
 * after start-up, so that only the calls of the step under test are counted; the test of a close
 * during start-up calls startUp() itself to keep them.
 */
#include "fakepanelview.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// "Open" and what it sends, the message when a port does not open, a close asked for while
// that message is up, and the receive drain's tick.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void openSendsTheBoxAsItReads_data();
    void openSendsTheBoxAsItReads();
    void openTwiceNeverCloses();
    void openFailureTellsTheCause();
    void closedWhileAMessageIsUp_data();
    void closedWhileAMessageIsUp();
    void drainTakesEveryWaitingByte_data();
    void drainTakesEveryWaitingByte();
};

namespace {

// A file that cannot be opened gives "<missing>", so that a comparison tells it from an empty one.
QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

void TestCommands::openSendsTheBoxAsItReads_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("openResult");
    // OPENCOM carries the box's text with ":38400,N,8,1" put behind it, neither trimmed nor
    // checked: an empty box still gives ":38400,N,8,1".
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name without colon")
        << "ttyUSB0" << 1 << QStringList{"OPENCOM ttyUSB0:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"};
    QTest::newRow("empty box") << "" << 1
                               << QStringList{"OPENCOM :38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"};
    // Of the two blanks after OPENCOM one belongs to the log entry, the other was typed.
    QTest::newRow("blanks kept") << " COM2 " << 1
                                 << QStringList{"OPENCOM  COM2 :38400,N,8,1", "TIMEINIT",
                                                "TIMEOUTS 300"};
    // A failed open does not cut the step short: the time base and the timeout are still set,
    // after the user has closed the message.
    QTest::newRow("fails") << "COM9" << 0
                           << QStringList{"OPENCOM COM9:38400,N,8,1", "message COM Interface Error",
                                          "TIMEINIT", "TIMEOUTS 300"};
}

void TestCommands::openSendsTheBoxAsItReads()
{
    QFETCH(QString, typed);
    QFETCH(int, openResult);
    QFETCH(QStringList, expected);
    PanelOnFakeView p;
    p.start();
    p.serial.openResult = int16_t(openResult);
    p.view.portBox = typed;
    p.panel.pressOpen();
    QCOMPARE(p.serial.calls.join(", "), expected.join(", "));
}

// A second press opens again without closing first, even with the same name in the box.
void TestCommands::openTwiceNeverCloses()
{
    PanelOnFakeView p;
    p.start();
    p.panel.pressOpen();
    p.panel.pressOpen();
    QCOMPARE(p.serial.callsOf("OPENCOM").size(), 2);
    QVERIFY(p.serial.callsOf("CLOSECOM").isEmpty());
}

void TestCommands::openFailureTellsTheCause()
{
    PanelOnFakeView p;
    p.start();
    // start() clears the serial log only; texts kept from start-up would upset the count of one
    // below.
    p.view.texts.clear();
    p.serial.openResult = 0;
    OpenFailure missing;
    missing.devicePath = "/dev/ttyUSB7";
    missing.cause = OpenFailureCause::DeviceMissing;
    p.serial.openFailure = missing;
    p.view.portBox = "ttyUSB7";
    p.panel.pressOpen();
    QCOMPARE(p.serial.callsOf("message").size(), 1);
    // The log holds just the message's first line, so the cause and the port list are looked for
    // in the view's whole text.
    QCOMPARE(p.view.texts.size(), 1);
    const QString text = p.view.texts.first();
    QVERIFY2(text.startsWith("COM Interface Error\n\n"), qPrintable(text));
    QVERIFY2(text.contains("\"ttyUSB7\" (/dev/ttyUSB7)"), qPrintable(text));
    // The ports that do exist are listed, by the names to type.
    QVERIFY2(text.contains("\n  ttyUSB0"), qPrintable(text));
}

void TestCommands::closedWhileAMessageIsUp_data()
{
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("start-up") << true;
    QTest::newRow("Open") << false;
}

// A close asked for while "COM Interface Error" is up (a stop signal, say) waits for the step
// under way, so the station lists are loaded before they are saved.
void TestCommands::closedWhileAMessageIsUp()
{
    QFETCH(bool, atStartUp);
    PanelOnFakeView p;
    QByteArray stations = "98500\r\nRadio, One\r\n";
    for (int line = 2; line < 80; ++line)
        stations += "\r\n";
    QFile file(p.path("Trelmofreq.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stations);
    file.close();
    QSignalSpy closeDue(&p.panel, &ControlPanel::closeDue);
    // Runs inside tellUser(), with the start-up or the "Open" still under way, so the close must
    // be put off and requestClose() must return false.
    p.view.onMessage = [&] { QVERIFY(!p.panel.requestClose()); };
    // For "Open" the panel starts up before the port is made to fail and before the log is
    // cleared, so the log begins at the press.
    if (!atStartUp) {
        p.panel.startUp();
        p.view.portBox = "ttyUSB3";
    }
    p.serial.openResult = 0;
    p.serial.calls.clear();
    if (atStartUp)
        p.panel.startUp();
    else
        p.panel.pressOpen();

    // No event loop runs in this test: the shutdown put off by the message is complete by the time
    // startUp() or pressOpen() returns.
    QVERIFY(p.panel.isShutDown());
    QCOMPARE(closeDue.count(), 1);
    // With no COM.ini in the folder, start-up puts "COM1:" in the box; its own colon stays, which
    // makes the call "OPENCOM COM1::38400,N,8,1".
    const QString port = atStartUp ? "COM1:" : "ttyUSB3";
    const QStringList opening{"OPENCOM " + port + ":38400,N,8,1", "message COM Interface Error",
                              "TIMEINIT", "TIMEOUTS 300"};
    // The shutdown waits behind the step, with the events run once between the two.
    const QStringList closing{"events", "CLOSECOM"};
    const QStringList expected = atStartUp ? QStringList{"port box COM1:"} + opening +
                                                 QStringList{"station boxes filled"} + closing
                                           : opening + closing;
    QCOMPARE(p.serial.calls, expected);
    // Had the close saved before the lists were loaded, the stations would be lost here.
    QCOMPARE(fileBytes(p.path("Trelmofreq.ini")), stations);
    // The port file gets the box's text even though that port failed to open.
    QCOMPARE(fileBytes(p.path("COM.ini")), port.toLatin1() + "\r\n");
}

void TestCommands::drainTakesEveryWaitingByte_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::newRow("nothing waiting") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("a reply left over") << QByteArray("OK\r\nOK\r\n");
}

void TestCommands::drainTakesEveryWaitingByte()
{
    QFETCH(QByteArray, waiting);
    PanelOnFakeView p;
    p.start();
    p.serial.waiting = waiting;
    QTimer *timer = p.panel.drainTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // Emits the timer's signal at once instead of waiting out the second; the drain has finished
    // when the call returns.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(p.serial.callsOf("READBYTE").size(), waiting.size());
    // The count is asked before each byte and once more to find nothing left: the 8 bytes of
    // "OK\r\nOK\r\n" take 8 READBYTE and 9 INBUFFER calls, an empty buffer 0 and 1.
    QCOMPARE(p.serial.callsOf("INBUFFER").size(), waiting.size() + 1);
    QVERIFY(p.serial.waiting.isEmpty());
}

// The drain's QTimer needs the event dispatcher that comes with the application object; this main
// makes one without a window system.
QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
