#include "panelfixture.h"

#include <QFile>

// The station lists and the port name kept across runs in the working directory.
class TestStoredSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstStartWritesEmptyLists();
    void slotTextsComeBackAsTyped();
    void shortFileLeavesTheRestEmpty();
    void portFileNamesThePort_data();
    void portFileNamesThePort();
    void onlyOpenChangesTheStoredPort_data();
    void onlyOpenChangesTheStoredPort();
    void failedSaveKeepsTheOldFileAndSaysSo();
    void closedWhileAMessageIsUp_data();
    void closedWhileAMessageIsUp();
};

namespace {

QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QLineEdit *box(PanelFixture &panel, const char *name, int index)
{
    return panel.find<QLineEdit>(name, index);
}

} // namespace

void TestStoredSettings::firstStartWritesEmptyLists()
{
    PanelFixture panel;
    panel.form->startUp();
    QCOMPARE(panel.serial.calls.first(), "OPENCOM COM1::38400,N,8,1");
    for (const char *name : {"Text1", "Text2", "Text3", "Text4"}) {
        for (int k = 0; k < 20; ++k)
            QVERIFY(box(panel, name, k)->text().isEmpty());
    }
    panel.form->close();
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini")), QByteArray(80, 'x').replace("x", "\r\n"));
    QCOMPARE(fileBytes(panel.path("COM.ini")), "COM1:\r\n");
}

void TestStoredSettings::slotTextsComeBackAsTyped()
{
    const QStringList texts{"98500",
                            "Radio, One",
                            " 101700",
                            "\"Jazz\" FM",
                            "   ",
                            "",
                            QString::fromUtf8("Förde Welle"),
                            "531 kHz"};
    QTemporaryDir dir;
    {
        PanelFixture panel(dir.path());
        panel.form->startUp();
        for (int k = 0; k < 20; ++k) {
            box(panel, "Text1", k)->setText(texts.value(k % 8));
            box(panel, "Text2", k)->setText(texts.value((k + 1) % 8));
            box(panel, "Text3", k)->setText(texts.value((k + 2) % 8));
            box(panel, "Text4", k)->setText(texts.value((k + 3) % 8) + 'a');
        }
        panel.form->close();
    }
    PanelFixture again(dir.path());
    again.form->startUp();
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(box(again, "Text1", k)->text(), texts.value(k % 8));
        QCOMPARE(box(again, "Text2", k)->text(), texts.value((k + 1) % 8));
        QCOMPARE(box(again, "Text3", k)->text(), texts.value((k + 2) % 8));
        QCOMPARE(box(again, "Text4", k)->text(), texts.value((k + 3) % 8) + 'a');
    }
}

void TestStoredSettings::shortFileLeavesTheRestEmpty()
{
    PanelFixture panel;
    QByteArray fmOnly;
    for (int k = 0; k < 20; ++k)
        fmOnly += QByteArray::number(88000 + k) + "\r\nName " + QByteArray::number(k) + "\r\n";
    writeFile(panel.path("Trelmofreq.ini"), fmOnly);
    panel.form->startUp();
    QCOMPARE(box(panel, "Text1", 19)->text(), "88019");
    QCOMPARE(box(panel, "Text2", 19)->text(), "Name 19");
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(box(panel, "Text3", k)->text(), QString());
        QCOMPARE(box(panel, "Text4", k)->text(), QString());
    }
}

void TestStoredSettings::portFileNamesThePort_data()
{
    QTest::addColumn<QByteArray>("portFile");
    QTest::addColumn<QString>("portBox");
    QTest::newRow("empty file keeps the default") << QByteArray("") << "COM1:";
    QTest::newRow("empty first line") << QByteArray("\r\nCOM2\r\n") << "";
    QTest::newRow("a device name") << QByteArray("ttyUSB0\r\n") << "ttyUSB0";
    QTest::newRow("only the first line counts") << QByteArray("COM3:\nCOM4\n") << "COM3:";
    QTest::newRow("a comma stays") << QByteArray("COM5,x\r\n") << "COM5,x";
}

void TestStoredSettings::portFileNamesThePort()
{
    QFETCH(QByteArray, portFile);
    QFETCH(QString, portBox);
    PanelFixture panel;
    writeFile(panel.path("COM.ini"), portFile);
    panel.form->startUp();
    QCOMPARE(panel.form->portBox()->text(), portBox);
    QCOMPARE(panel.serial.calls.first(), "OPENCOM " + portBox + ":38400,N,8,1");
    panel.form->close();
    QCOMPARE(fileBytes(panel.path("COM.ini")), portBox.toLatin1() + "\r\n");
}

void TestStoredSettings::onlyOpenChangesTheStoredPort_data()
{
    QTest::addColumn<bool>("pressOpen");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("typed and opened") << true << QByteArray("/dev/ttyACM0\r\n");
    QTest::newRow("typed only") << false << QByteArray("COM1:\r\n");
}

void TestStoredSettings::onlyOpenChangesTheStoredPort()
{
    QFETCH(bool, pressOpen);
    QFETCH(QByteArray, stored);
    PanelFixture panel;
    panel.start();
    panel.form->portBox()->setText("/dev/ttyACM0");
    if (pressOpen)
        panel.form->openButton()->click();
    panel.form->close();
    QCOMPARE(fileBytes(panel.path("COM.ini")), stored);
}

void TestStoredSettings::failedSaveKeepsTheOldFileAndSaysSo()
{
    PanelFixture panel;
    // The station file's name is taken by a folder, so it cannot be replaced.
    QVERIFY(QDir().mkdir(panel.path("Trelmofreq.ini")));
    writeFile(panel.path("Trelmofreq.ini/keep"), "stations");
    panel.start();
    box(panel, "Text1", 0)->setText("98500");
    panel.form->close();
    const QStringList messages = panel.serial.callsOf("message");
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains("Trelmofreq.ini could not be saved"));
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini/keep")), "stations");
    // The port file is written all the same.
    QCOMPARE(fileBytes(panel.path("COM.ini")), "COM1:\r\n");
    QCOMPARE(panel.serial.calls.first(), "CLOSECOM");
}

void TestStoredSettings::closedWhileAMessageIsUp_data()
{
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("start-up") << true;
    QTest::newRow("Open") << false;
}

// A close asked for while "COM Interface Error" is up (a stop signal, say) waits for the step
// under way, so the station lists are loaded before they are saved.
void TestStoredSettings::closedWhileAMessageIsUp()
{
    QFETCH(bool, atStartUp);
    PanelFixture panel;
    QByteArray stations = "98500\r\nRadio, One\r\n";
    for (int line = 2; line < 80; ++line)
        stations += "\r\n";
    writeFile(panel.path("Trelmofreq.ini"), stations);
    panel.form->showMessage = [&](const QString &text) {
        panel.serial.mark("message " + text);
        QVERIFY(!panel.form->close());
    };
    if (!atStartUp) {
        panel.form->startUp();
        panel.form->show();
        panel.form->portBox()->setText("ttyUSB3");
    }
    panel.serial.openResult = 0;
    panel.serial.calls.clear();
    if (atStartUp)
        panel.form->startUp();
    else
        panel.form->openButton()->click();

    QVERIFY(panel.form->isShutDown());
    QVERIFY(!panel.form->isVisible());
    const QString port = atStartUp ? "COM1:" : "ttyUSB3";
    QCOMPARE(panel.serial.calls,
             (QStringList{"OPENCOM " + port + ":38400,N,8,1", "message COM Interface Error",
                          "TIMEINIT", "TIMEOUTS 300", "CLOSECOM"}));
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini")), stations);
    QCOMPARE(fileBytes(panel.path("COM.ini")), port.toLatin1() + "\r\n");
}

QTEST_MAIN(TestStoredSettings)
#include "test_storedsettings.moc"
