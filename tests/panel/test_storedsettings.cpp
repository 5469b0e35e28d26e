#include "panelfixture.h"
#include "testfiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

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
    void twoPanelsInOneFolder_data();
    void twoPanelsInOneFolder();
    void fileChangedOnDiskWhileRunning_data();
    void fileChangedOnDiskWhileRunning();
    void questionBoxGivesTheAnswerChosen_data();
    void questionBoxGivesTheAnswerChosen();
};

namespace {

// Builds a whole station file of 80 lines: two bands of 20 slots, with a frequency and a name for
// each. Lines past the given texts are empty, because value() returns an empty string beyond the
// end of the list. {"88000", "Start"} fills the first FM slot and leaves 78 empty lines.
QByteArray stationLines(const QStringList &firstTexts)
{
    QByteArray bytes;
    for (int line = 0; line < 80; ++line)
        bytes += firstTexts.value(line).toLatin1() + "\r\n";
    return bytes;
}

const QByteArray Original = stationLines({"88000", "Start"});

} // namespace

void TestStoredSettings::firstStartWritesEmptyLists()
{
    PanelFixture panel;
    panel.window->startUp();
    // The port name ends in a colon and the settings are joined on with another, hence the two in
    // a row.
    QCOMPARE(panel.serial.calls.first(), "OPENCOM COM1::38400,N,8,1");
    for (const Band band : Bands) {
        for (int k = 0; k < 20; ++k) {
            QVERIFY(panel.frequencyBox(band, k)->text().isEmpty());
            QVERIFY(panel.nameBox(band, k)->text().isEmpty());
        }
    }
    panel.window->close();
    // Turns each of 80 placeholder characters into a line end, which gives 80 empty lines or 160
    // bytes.
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini")), QByteArray(80, 'x').replace("x", "\r\n"));
    QCOMPARE(fileBytes(panel.path("COM.ini")), "COM1:\r\n");
}

void TestStoredSettings::slotTextsComeBackAsTyped()
{
    // Texts that a careless file format would damage: a comma, quotes, leading spaces, only
    // spaces, nothing at all and a letter outside ASCII.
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
        // The inner block destroys the first panel before the second one starts, so the texts can
        // only come back through the file.
        PanelFixture panel(dir.path());
        panel.window->startUp();
        for (int k = 0; k < 20; ++k) {
            // The shift by one text per kind of box gives the four boxes of a slot different
            // texts, so swapped boxes or bands show up. Slot 0 gets "98500", "Radio, One", "
            // 101700" and, with the added letter, "\"Jazz\" FMa".
            panel.frequencyBox(Band::FM, k)->setText(texts.value(k % 8));
            panel.nameBox(Band::FM, k)->setText(texts.value((k + 1) % 8));
            panel.frequencyBox(Band::AM, k)->setText(texts.value((k + 2) % 8));
            // The added letter means an AM name is never empty or only spaces; slot 2, for
            // example, gets "a".
            panel.nameBox(Band::AM, k)->setText(texts.value((k + 3) % 8) + 'a');
        }
        panel.window->close();
    }
    PanelFixture again(dir.path());
    again.window->startUp();
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(again.frequencyBox(Band::FM, k)->text(), texts.value(k % 8));
        QCOMPARE(again.nameBox(Band::FM, k)->text(), texts.value((k + 1) % 8));
        QCOMPARE(again.frequencyBox(Band::AM, k)->text(), texts.value((k + 2) % 8));
        QCOMPARE(again.nameBox(Band::AM, k)->text(), texts.value((k + 3) % 8) + 'a');
    }
}

void TestStoredSettings::shortFileLeavesTheRestEmpty()
{
    PanelFixture panel;
    // Forty lines, frequency and name in turn, which covers the FM slots and ends where the AM
    // slots would begin.
    QByteArray fmOnly;
    for (int k = 0; k < 20; ++k)
        fmOnly += QByteArray::number(88000 + k) + "\r\nName " + QByteArray::number(k) + "\r\n";
    QVERIFY(putFile(panel.path("Trelmofreq.ini"), fmOnly));
    panel.window->startUp();
    QCOMPARE(panel.frequencyBox(Band::FM, 19)->text(), "88019");
    QCOMPARE(panel.nameBox(Band::FM, 19)->text(), "Name 19");
    for (int k = 0; k < 20; ++k) {
        QCOMPARE(panel.frequencyBox(Band::AM, k)->text(), QString());
        QCOMPARE(panel.nameBox(Band::AM, k)->text(), QString());
    }
}

void TestStoredSettings::portFileNamesThePort_data()
{
    QTest::addColumn<QByteArray>("portFile");
    QTest::addColumn<QString>("portBox");
    // A file with no line at all keeps the default, whereas one whose first line is empty sets an
    // empty port name, as the next row shows.
    QTest::newRow("empty file keeps the default") << QByteArray("") << "COM1:";
    QTest::newRow("empty first line") << QByteArray("\r\nCOM2\r\n") << "";
    QTest::newRow("a device name") << QByteArray("ttyUSB0\r\n") << "ttyUSB0";
    // Ends its lines with a bare line feed, which has to be accepted as well.
    QTest::newRow("only the first line counts") << QByteArray("COM3:\nCOM4\n") << "COM3:";
    QTest::newRow("a comma stays") << QByteArray("COM5,x\r\n") << "COM5,x";
}

void TestStoredSettings::portFileNamesThePort()
{
    QFETCH(QByteArray, portFile);
    QFETCH(QString, portBox);
    PanelFixture panel;
    QVERIFY(putFile(panel.path("COM.ini"), portFile));
    panel.window->startUp();
    QCOMPARE(panel.window->portBox()->text(), portBox);
    // The name goes into the call unchanged, even when empty, which gives "OPENCOM :38400,N,8,1".
    QCOMPARE(panel.serial.calls.first(), "OPENCOM " + portBox + ":38400,N,8,1");
    panel.window->close();
    // Closing rewrites the file as a single line with CR and LF, so the COM4 of the two-line
    // example is gone afterwards.
    QCOMPARE(fileBytes(panel.path("COM.ini")), portBox.toLatin1() + "\r\n");
}

void TestStoredSettings::onlyOpenChangesTheStoredPort_data()
{
    QTest::addColumn<bool>("pressOpen");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("typed and opened") << true << QByteArray("/dev/ttyACM0\r\n");
    // Text that was typed but never opened must not reach the file, which keeps the name the panel
    // started with.
    QTest::newRow("typed only") << false << QByteArray("COM1:\r\n");
}

void TestStoredSettings::onlyOpenChangesTheStoredPort()
{
    QFETCH(bool, pressOpen);
    QFETCH(QByteArray, stored);
    PanelFixture panel;
    panel.start();
    panel.window->portBox()->setText("/dev/ttyACM0");
    if (pressOpen)
        panel.window->openButton()->click();
    panel.window->close();
    QCOMPARE(fileBytes(panel.path("COM.ini")), stored);
}

void TestStoredSettings::failedSaveKeepsTheOldFileAndSaysSo()
{
    PanelFixture panel;
    // The station file's name is taken by a folder, so it cannot be read, nor replaced.
    QVERIFY(QDir().mkdir(panel.path("Trelmofreq.ini")));
    // Gives the folder some content, which is checked at the end to show that the attempt to save
    // left it alone.
    QVERIFY(putFile(panel.path("Trelmofreq.ini/keep"), "stations"));
    panel.start();
    panel.frequencyBox(Band::FM, 0)->setText("98500");
    // Overwrite what could not be read; then leave the lists unsaved.
    panel.window->answers = {0};
    panel.window->close();
    const QStringList questions = panel.serial.callsOf("question");
    // The scripted Overwrite settles only the first question. The save then fails, and that leads
    // to the second.
    QCOMPARE(questions.size(), 2);
    QVERIFY(questions.first().contains("Trelmofreq.ini in the folder"));
    QVERIFY(questions.first().contains("could not be read at start-up"));
    QVERIFY(questions.last().contains("Trelmofreq.ini could not be saved"));
    QVERIFY(questions.last().contains("can be saved in another folder instead"));
    QCOMPARE(panel.serial.callsOf("message"), QStringList());
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini/keep")), "stations");
    // The port file is written all the same.
    QCOMPARE(fileBytes(panel.path("COM.ini")), "COM1:\r\n");
    // The port is closed before the first question is asked, so it is not held while the user
    // decides.
    QCOMPARE(panel.serial.calls.first(), "CLOSECOM");
}

enum class Answer { Overwrite, SaveAs, Keep };
// Makes the enum usable as a column type in the test tables; the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(Answer)

namespace {

// Scripts the user's answer to the question at exit; for "Save as", a file in folder.
void answerWith(PanelFixture &panel, Answer answer, const QString &saveAs)
{
    // The numbers are positions in the row of buttons, 0 for Overwrite, 1 for Save as and 2 for
    // Keep, so they must change along with the order of the buttons.
    panel.window->answers = {answer == Answer::Overwrite ? 0 : answer == Answer::SaveAs ? 1 : 2};
    panel.window->saveFiles = {saveAs};
}

} // namespace

void TestStoredSettings::twoPanelsInOneFolder_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("savedAs");
    // Each side holds its own edit only: the first panel never saw "Jazz", and the second still
    // has the 88000 it read at the start. The two are not merged.
    const QByteArray first = stationLines({"98500", "Start"});
    const QByteArray second = stationLines({"88000", "Jazz"});
    QTest::newRow("the second keeps the first one's file")
        << Answer::Keep << first << QByteArray("<no file>");
    QTest::newRow("the second overwrites it")
        << Answer::Overwrite << second << QByteArray("<no file>");
    QTest::newRow("the second saves under another name") << Answer::SaveAs << first << second;
}

// Two panels started on one folder: the first to close saves as ever; the second finds the
// file changed since it read it and asks instead of overwriting the first one's stations.
void TestStoredSettings::twoPanelsInOneFolder()
{
    QFETCH(Answer, answer);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, savedAs);
    QTemporaryDir folder;
    QVERIFY(putFile(folder.filePath("Trelmofreq.ini"), Original));
    PanelFixture first(folder.path());
    PanelFixture second(folder.path());
    first.start();
    // Both panels must have read the file before either closes; otherwise the second would start
    // from the first one's save and find no change.
    second.start();
    first.frequencyBox(Band::FM, 0)->setText("98500");
    second.nameBox(Band::FM, 0)->setText("Jazz");
    answerWith(second, answer, folder.filePath("second.ini"));

    first.window->close();
    // Nothing on disk has changed since the first panel read it, so it saves without asking.
    QCOMPARE(first.serial.callsOf("question"), QStringList());
    second.window->close();
    const QStringList questions = second.serial.callsOf("question");
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains("has changed since this panel read it at start-up"),
             qPrintable(questions.first()));
    QCOMPARE(fileBytes(folder.filePath("Trelmofreq.ini")), onDisk);
    QCOMPARE(fileBytes(folder.filePath("second.ini")), savedAs);
}

void TestStoredSettings::fileChangedOnDiskWhileRunning_data()
{
    QTest::addColumn<bool>("boxChanged");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("onDisk");
    const QByteArray edited = stationLines({"101700", "From an editor"});
    // The third line is the frequency of the second FM slot, the box the test edits. The first two
    // lines come from the file as it was at the start.
    const QByteArray ours = stationLines({"88000", "Start", "531"});
    QTest::newRow("a box changed: asked, kept") << true << Answer::Keep << true << edited;
    QTest::newRow("a box changed: asked, overwritten") << true << Answer::Overwrite << true << ours;
    QTest::newRow("no box changed: the editor's file kept, nothing asked")
        << false << Answer::Overwrite << false << edited;
}

void TestStoredSettings::fileChangedOnDiskWhileRunning()
{
    QFETCH(bool, boxChanged);
    QFETCH(Answer, answer);
    QFETCH(bool, asked);
    QFETCH(QByteArray, onDisk);
    PanelFixture panel;
    QVERIFY(putFile(panel.path("Trelmofreq.ini"), Original));
    panel.start();
    // Shows that the original file was read before it is replaced, without which there would be no
    // conflict to test.
    QCOMPARE(panel.frequencyBox(Band::FM, 0)->text(), "88000");
    // Saved from a text editor while the panel runs.
    QVERIFY(putFile(panel.path("Trelmofreq.ini"), stationLines({"101700", "From an editor"})));
    if (boxChanged)
        panel.frequencyBox(Band::FM, 1)->setText("531");
    answerWith(panel, answer, {});

    panel.window->close();
    // In the row without an edit, Overwrite is scripted on purpose: if the panel did ask, the
    // editor's file would be lost and the comparison below would fail too.
    QCOMPARE(panel.serial.callsOf("question").size(), asked ? 1 : 0);
    QCOMPARE(fileBytes(panel.path("Trelmofreq.ini")), onDisk);
    QCOMPARE(fileBytes(panel.path("COM.ini")), "COM1:\r\n");
}

void TestStoredSettings::questionBoxGivesTheAnswerChosen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("onDisk");
    const QByteArray edited = stationLines({"101700", "From an editor"});
    // The expected name "Start" was never typed in this test; it comes from the original file the
    // window read.
    QTest::newRow("Overwrite") << "Overwrite" << stationLines({"98500", "Start"});
    QTest::newRow("Keep the file on disk") << "Keep the file on disk" << edited;
    QTest::newRow("Escape keeps the file on disk") << "" << edited;
}

// The window's own question box: its buttons in the order of the answers, shown as plain
// text, Escape giving the last answer.
void TestStoredSettings::questionBoxGivesTheAnswerChosen()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, onDisk);
    QTemporaryDir folder;
    QVERIFY(putFile(folder.filePath("Trelmofreq.ini"), Original));
    RecordingSerialLibrary serial;
    PanelWindow window(serial, folder.path());
    window.startUp();
    window.show();
    window.slotGrid(Band::FM).frequencyBox(0)->setText("98500");
    QVERIFY(putFile(folder.filePath("Trelmofreq.ini"), stationLines({"101700", "From an editor"})));

    QStringList buttonTexts;
    Qt::TextFormat format = Qt::AutoText;
    // What the boxes after the question say: where the side not saved is kept.
    QStringList messages;
    QTimer answering;
    connect(&answering, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!buttonTexts.isEmpty()) {
            messages << box->text();
            box->accept();
            return;
        }
        format = box->textFormat();
        for (QAbstractButton *choice : box->buttons())
            buttonTexts << choice->text();
        if (button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *choice : box->buttons()) {
            if (choice->text() == button)
                choice->click();
        }
    });
    answering.start(10);
    window.close();
    QVERIFY(window.isShutDown());
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttonTexts, (QStringList{"Overwrite", "Save as...", "Keep the file on disk"}));
    QCOMPARE(fileBytes(folder.filePath("Trelmofreq.ini")), onDisk);
    const QStringList copies = QDir(folder.path()).entryList({"Trelmofreq-conflict-*.ini"});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(folder.filePath(copies.first())),
             qPrintable(messages.first()));
}

QTEST_MAIN(TestStoredSettings)
#include "test_storedsettings.moc"
