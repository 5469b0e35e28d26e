/*
 * Operates the window as a user would, against a serial library that logs its calls as text, and
 * compares that log with expected sequences; other tests read the places and properties of
 * widgets. Most tests call start() first, which empties the log, so their expected lists hold only
 * what the test itself caused. startUpOrder() calls startUp() directly because it checks those
 * very calls. Results that the library is to return are set before the action that asks for them.
 */
#include "panelfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

// The window's start-up, "Open", receive drain, shutdown, its layout, and direct tuning.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void startUpOrder_data();
    void startUpOrder();
    void openButton_data();
    void openButton();
    void openTwiceNeverCloses();
    void openFailureTellsTheCause();
    void messageShowsNamesAsTheyAre();
    void drainTakesEveryWaitingByte_data();
    void drainTakesEveryWaitingByte();
    void shutdownClosesThePort();
    void layout_data();
    void layout();
    void windowProperties();
    void tuneSendsTheBoxOfItsOwnRow_data();
    void tuneSendsTheBoxOfItsOwnRow();
};

void TestForm1::startUpOrder_data()
{
    QTest::addColumn<int>("openResult");
    QTest::addColumn<QStringList>("expected");
    // The box holds "COM1:" and the open string adds a colon of its own, hence the two: "COM1:" +
    // ":38400,N,8,1".
    const QString open = "OPENCOM COM1::38400,N,8,1";
    QTest::newRow("port opens") << 1 << QStringList{open, "TIMEINIT", "TIMEOUTS 300"};
    // A failed open does not end the start-up: the message comes between the open and the two
    // timing calls, which still follow.
    QTest::newRow("port fails") << 0
                                << QStringList{open, "message COM Interface Error", "TIMEINIT",
                                               "TIMEOUTS 300"};
}

void TestForm1::startUpOrder()
{
    QFETCH(int, openResult);
    QFETCH(QStringList, expected);
    PanelFixture panel;
    panel.serial.openResult = int16_t(openResult);
    // Stays true in the row without a message, where the callback never runs.
    bool shownBeforeWindow = true;
    // The message goes into the serial log, so its place among the serial calls is compared too.
    panel.form->showMessage = [&](const QString &text) {
        shownBeforeWindow = !panel.form->isVisible();
        panel.serial.mark("message " + text);
    };
    panel.form->startUp();
    QCOMPARE(panel.serial.calls, expected);
    QVERIFY(shownBeforeWindow);
    QCOMPARE(panel.form->portBox()->text(), "COM1:");
}

void TestForm1::openButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("openResult");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name without colon")
        << "ttyUSB0" << 1 << QStringList{"OPENCOM ttyUSB0:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"};
    QTest::newRow("empty box") << "" << 1
                               << QStringList{"OPENCOM :38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"};
    // Of the two blanks after OPENCOM one belongs to the log and one was typed.
    QTest::newRow("blanks kept") << " COM2 " << 1
                                 << QStringList{"OPENCOM  COM2 :38400,N,8,1", "TIMEINIT",
                                                "TIMEOUTS 300"};
    QTest::newRow("fails") << "COM9" << 0
                           << QStringList{"OPENCOM COM9:38400,N,8,1", "message COM Interface Error",
                                          "TIMEINIT", "TIMEOUTS 300"};
}

void TestForm1::openButton()
{
    QFETCH(QString, typed);
    QFETCH(int, openResult);
    QFETCH(QStringList, expected);
    PanelFixture panel;
    panel.start();
    panel.serial.openResult = int16_t(openResult);
    panel.form->portBox()->setText(typed);
    panel.form->openButton()->click();
    QCOMPARE(panel.serial.calls, expected);
}

void TestForm1::openTwiceNeverCloses()
{
    PanelFixture panel;
    panel.start();
    auto *open = panel.form->openButton();
    open->click();
    open->click();
    // The open made during start-up is already cleared from the log, so two clicks leave exactly
    // two entries.
    QCOMPARE(panel.serial.callsOf("OPENCOM").size(), 2);
    QVERIFY(panel.serial.callsOf("CLOSECOM").isEmpty());
}

void TestForm1::openFailureTellsTheCause()
{
    PanelFixture panel;
    panel.start();
    panel.serial.openResult = 0;
    OpenFailure missing;
    missing.devicePath = "/dev/ttyUSB7";
    missing.error = QSerialPort::DeviceNotFoundError;
    // openResult makes the open fail, and openFailure supplies the cause that the message spells
    // out.
    panel.serial.openFailure = missing;
    panel.form->portBox()->setText("ttyUSB7");
    panel.form->openButton()->click();
    const QStringList messages = panel.serial.callsOf("message");
    QCOMPARE(messages.size(), 1);
    const QString text = messages.first().mid(QString("message ").size());
    QVERIFY2(text.startsWith("COM Interface Error\n\n"), qPrintable(text));
    QVERIFY2(text.contains("\"ttyUSB7\" (/dev/ttyUSB7)"), qPrintable(text));
    // The ports that do exist are listed, by the names to type.
    QVERIFY2(text.contains("\n  ttyUSB0"), qPrintable(text));
}

// A port or folder name is shown as typed, never read as markup.
void TestForm1::messageShowsNamesAsTheyAre()
{
    // Builds the window without the fixture, so that a real message box comes up. The window is
    // declared last of the three and so is destroyed first, while the library it was given still
    // exists.
    QTemporaryDir folder;
    RecordingSerialLibrary serial;
    Form1 form(serial, folder.path());
    form.portSource = [] { return QList<PortEntry>(); };
    form.startUp();
    form.show();
    // Set after startUp(): a failure there would open a modal box before the timer that answers it
    // is running.
    serial.openResult = 0;
    OpenFailure missing;
    missing.devicePath = "/dev/x";
    missing.error = QSerialPort::DeviceNotFoundError;
    serial.openFailure = missing;
    const QString name = "<font color=red size=6>RED <img src=x>";
    form.portBox()->setText(name);

    // Any start value but PlainText will do; if no box is ever read, the comparison below fails.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer reading;
    // click() does not return while the modal box is open, but timers still run in the box's event
    // loop. A tick that finds no box yet does nothing, and the next comes 10 ms later.
    connect(&reading, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            reading.stop();
            format = box->textFormat();
            shown = box->text();
            box->accept();
        }
    });
    reading.start(10);
    form.openButton()->click();
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(shown.contains(name), qPrintable(shown));
}

void TestForm1::drainTakesEveryWaitingByte_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::newRow("nothing waiting") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("a reply left over") << QByteArray("OK\r\nOK\r\n");
}

void TestForm1::drainTakesEveryWaitingByte()
{
    QFETCH(QByteArray, waiting);
    PanelFixture panel;
    panel.start();
    panel.serial.waiting = waiting;
    auto *timer = panel.form->findChild<QTimer *>("Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // Emits the signal directly instead of waiting out the second.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(panel.serial.callsOf("READBYTE").size(), waiting.size());
    // There is one query more than there are reads, the one that finds nothing left: the 8 bytes
    // of the left-over reply take 8 reads and 9 queries.
    QCOMPARE(panel.serial.callsOf("INBUFFER").size(), waiting.size() + 1);
    QVERIFY(panel.serial.waiting.isEmpty());
}

void TestForm1::shutdownClosesThePort()
{
    PanelFixture panel;
    panel.start();
    panel.form->show();
    QVERIFY(panel.form->close());
    // The whole log is compared, so closing may make no other serial call before or after this
    // one.
    QCOMPARE(panel.serial.calls, QStringList{"CLOSECOM"});
}

void TestForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("pixels");
    // Places in pixels at 96 dpi: the layout's units divided by 15.
    QTest::newRow("FM frame") << "Frame1" << -1 << "Form1" << QRect(16, 32, 297, 585);
    // An index of -1 marks a control that stands alone instead of in a row of slots.
    QTest::newRow("AM frame") << "Frame2" << -1 << "Form1" << QRect(328, 32, 281, 585);
    QTest::newRow("port box") << "Text5" << -1 << "Form1" << QRect(264, 624, 49, 19);
    QTest::newRow("Open") << "CommandCOM1" << -1 << "Form1" << QRect(328, 624, 97, 17);
    QTest::newRow("FM number 1") << "Label1" << 0 << "Frame1" << QRect(16, 24, 25, 25);
    QTest::newRow("FM frequency 1") << "Text1" << 0 << "Frame1" << QRect(40, 24, 73, 19);
    // Rows are 16 pixels apart and counted from 0: index 19 lies at 24 + 19 * 16 = 328, index 1 at
    // 40.
    QTest::newRow("FM kHz 20") << "Command1" << 19 << "Frame1" << QRect(128, 328, 49, 17);
    QTest::newRow("FM name 20") << "Text2" << 19 << "Frame1" << QRect(192, 328, 73, 19);
    QTest::newRow("AM number 20") << "Label2" << 19 << "Frame2" << QRect(16, 328, 17, 17);
    QTest::newRow("AM frequency 2") << "Text3" << 1 << "Frame2" << QRect(40, 40, 49, 19);
    QTest::newRow("AM kHz 1") << "Command2" << 0 << "Frame2" << QRect(104, 24, 41, 17);
    QTest::newRow("AM name 1") << "Text4" << 0 << "Frame2" << QRect(160, 24, 89, 19);
}

void TestForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, parent);
    QFETCH(QRect, pixels);
    PanelFixture panel;
    auto *widget = panel.find<QWidget>(name, index);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), pixels);
}

void TestForm1::windowProperties()
{
    PanelFixture panel;
    panel.start();
    Form1 &form = *panel.form;
    QCOMPARE(form.windowTitle(), "Kelvane Trelmo-Radio");
    QCOMPARE(form.size(), QSize(620, 645));
    // The background is compared with another role of the same palette, so the test does not
    // depend on the colors of the platform's theme.
    QCOMPARE(form.palette().color(QPalette::Window), form.palette().color(QPalette::Midlight));
    QCOMPARE(form.font().pointSizeF(), 8.25);
    QCOMPARE(form.font().weight(), QFont::Bold);
    QCOMPARE(panel.find<QGroupBox>("Frame1")->title(), " FM ");
    QCOMPARE(panel.find<QGroupBox>("Frame2")->title(), " AM ");
    QCOMPARE(panel.find<QLabel>("Label1", 19)->text(), "20");
    QCOMPARE(form.findChildren<QPushButton *>("Command2").size(), 20);
    QVERIFY(panel.form->portBox()->completer());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window's own focus child: on a display without a window manager it is not active.
    QCOMPARE(form.focusWidget(), panel.form->openButton());
}

void TestForm1::tuneSendsTheBoxOfItsOwnRow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Digits go out as their character codes, 48 + digit, and 13 ends the command: "98500" becomes
    // 57 56 53 48 48 13.
    QTest::newRow("FM slot 1") << "Command1" << 0 << "98500"
                               << "102 | 57 56 53 48 48 13 |";
    QTest::newRow("AM slot 20") << "Command2" << 19 << "531"
                                << "102 | 53 51 49 13 |";
    // The text is sent as it stands: an empty box leaves only the 13, and a typed blank goes out
    // as 32.
    QTest::newRow("empty box") << "Command1" << 5 << ""
                               << "102 | 13 |";
    QTest::newRow("leading blank") << "Command2" << 3 << " 7"
                                   << "102 | 32 55 13 |";
}

void TestForm1::tuneSendsTheBoxOfItsOwnRow()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    PanelFixture panel;
    panel.start();
    // Every other box holds something else, so a wrong row or band shows in the bytes.
    for (const char *box : {"Text1", "Text2", "Text3", "Text4"}) {
        for (int k = 0; k < 20; ++k)
            panel.find<QLineEdit>(box, k)->setText("999");
    }
    const bool fm = button == "Command1";
    // Comes after the filling loop, which would overwrite it. Command1 is paired with Text1 and
    // Command2 with Text3.
    panel.find<QLineEdit>(fm ? "Text1" : "Text3", index)->setText(text);
    QTest::mouseClick(panel.find<QPushButton>(button, index), Qt::LeftButton);
    QCOMPARE(panel.serial.stream(), expected);
}

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
