/*
 * Drives a panel window against a recording serial library and compares what the user sees, and
 * what goes out to the port, with fixed expectations. A test usually makes its own PanelFixture,
 * brings it up with start(), then clicks, types or pastes and reads serial.calls or
 * serial.stream(). The layout and naming tests are table driven: a Handle in a data row is a
 * function that finds a control in a given window, so rows can be built before a window exists.
 * Tests that move the focus first make the window active with showActive().
 */
#include "panelfixture.h"
#include "testfiles.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

// The window's wiring: start-up and "Open" reach the panel, messages show names as typed, a
// close shuts down, the layout and its object names, and the tune buttons of each row.
class TestPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpFillsTheWindowBeforeItShows();
    void openButtonOpensThePortInTheBox();
    void messageShowsNamesAsTheyAre();
    void shutdownClosesThePort();
    void layout_data();
    void layout();
    void objectNamesFollowTheLayout_data();
    void objectNamesFollowTheLayout();
    void windowProperties();
    void tuneSendsTheBoxOfItsOwnRow_data();
    void tuneSendsTheBoxOfItsOwnRow();
    void longTextsShowTheirStart();
    void portBoxShowsItsStartAfterLeaving();
    void slotBoxesTakeNoControlCharacters_data();
    void slotBoxesTakeNoControlCharacters();
};

// Start-up fills the window before it shows: the port box, and the message about a port that
// does not open comes while the window is still hidden.
void TestPanelWindow::startUpFillsTheWindowBeforeItShows()
{
    PanelFixture panel;
    // A result of 0 makes the open fail, so start-up has a message to report; it must be set
    // before startUp(), which tries the port at once.
    panel.serial.openResult = 0;
    // Stays false if no message comes at all, so the check below fails for a missing message as
    // well as for a late one.
    bool shownBeforeWindow = false;
    panel.window->onMessage = [&](const QString &) {
        shownBeforeWindow = !panel.window->isVisible();
    };
    panel.window->startUp();
    QVERIFY(shownBeforeWindow);
    QCOMPARE(panel.serial.callsOf("message"), QStringList{"message COM Interface Error"});
    QCOMPARE(panel.window->portBox()->text(), "COM1:");
}

// A click on "Open" opens the port under the name in the box.
void TestPanelWindow::openButtonOpensThePortInTheBox()
{
    PanelFixture panel;
    panel.start();
    panel.window->portBox()->setText("ttyUSB0");
    panel.window->openButton()->click();
    // The whole record is compared, so the order counts and nothing else may be sent: the open
    // first, then the two timing calls. The box text is joined to the line settings, ttyUSB0
    // giving ttyUSB0:38400,N,8,1. This relies on start() leaving the record empty.
    QCOMPARE(panel.serial.calls,
             (QStringList{"OPENCOM ttyUSB0:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"}));
}

// A port or folder name is shown as typed, never read as markup.
void TestPanelWindow::messageShowsNamesAsTheyAre()
{
    QTemporaryDir folder;
    RecordingSerialLibrary serial;
    ScriptedWindow window(serial, folder.path());
    window.ports = QList<PortEntry>();
    window.showsBoxes = true;
    window.startUp();
    window.show();
    // Failure is switched on only after startUp(), so the box to be read comes from the click and
    // not from start-up.
    serial.openResult = 0;
    OpenFailure missing;
    missing.devicePath = "/dev/x";
    missing.cause = OpenFailureCause::DeviceMissing;
    serial.openFailure = missing;
    const QString name = "<font color=red size=6>RED <img src=x>";
    window.portBox()->setText(name);

    // AutoText is a value the test must not end with, so a box that is never found fails the
    // comparison.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // The box runs its own event loop inside click(), so the test cannot read it on the next line.
    // A repeating timer started beforehand fires within that loop, looks for an active QMessageBox
    // every 10 ms, and accepts it so that click() returns.
    QTimer reading;
    connect(&reading, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            reading.stop();
            format = box->textFormat();
            shown = box->text();
            box->accept();
        }
    });
    reading.start(10);
    window.openButton()->click();
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(shown.contains(name), qPrintable(shown));
}

void TestPanelWindow::shutdownClosesThePort()
{
    PanelFixture panel;
    panel.start();
    panel.window->show();
    // close() returns true only if the window accepted the close event; the record must then hold
    // CLOSECOM once and nothing else.
    QVERIFY(panel.window->close());
    QCOMPARE(panel.serial.calls, QStringList{"CLOSECOM"});
}

void TestPanelWindow::layout_data()
{
    using namespace Handles;
    QTest::addColumn<Handle>("control");
    QTest::addColumn<Handle>("parent");
    QTest::addColumn<QRect>("pixels");
    // Places in pixels at 96 dpi: the layout's units divided by 15.
    const Handle fm = frame(Band::FM), am = frame(Band::AM);
    // Each rectangle is relative to the parent named in the same row, so the frames are placed in
    // the window and the slot controls in their frame. For example, the AM frame's left edge at
    // 328 is 4920 units.
    QTest::newRow("FM frame") << fm << window() << QRect(16, 32, 297, 585);
    QTest::newRow("AM frame") << am << window() << QRect(328, 32, 281, 585);
    QTest::newRow("port box") << portBox() << window() << QRect(264, 624, 49, 19);
    QTest::newRow("Open") << Handles::openButton() << window() << QRect(328, 624, 97, 17);
    // Slot rows lie 16 pixels apart from y 24: slot 20 has index 19, and 24 + 19 * 16 = 328.
    QTest::newRow("FM number 1") << numberLabel(Band::FM, 0) << fm << QRect(16, 24, 25, 25);
    QTest::newRow("FM frequency 1") << frequencyBox(Band::FM, 0) << fm << QRect(40, 24, 73, 19);
    QTest::newRow("FM kHz 20") << tuneButton(Band::FM, 19) << fm << QRect(128, 328, 49, 17);
    QTest::newRow("FM name 20") << nameBox(Band::FM, 19) << fm << QRect(192, 328, 73, 19);
    QTest::newRow("AM number 20") << numberLabel(Band::AM, 19) << am << QRect(16, 328, 17, 17);
    QTest::newRow("AM frequency 2") << frequencyBox(Band::AM, 1) << am << QRect(40, 40, 49, 19);
    QTest::newRow("AM kHz 1") << tuneButton(Band::AM, 0) << am << QRect(104, 24, 41, 17);
    QTest::newRow("AM name 1") << nameBox(Band::AM, 0) << am << QRect(160, 24, 89, 19);
}

void TestPanelWindow::layout()
{
    QFETCH(Handle, control);
    QFETCH(Handle, parent);
    QFETCH(QRect, pixels);
    PanelFixture panel;
    QWidget *widget = panel.widget(control);
    QVERIFY(widget);
    // The parent is checked as well because geometry() counts from the parent's corner; the same
    // numbers under another parent would be another place.
    QCOMPARE(widget->parentWidget(), panel.widget(parent));
    QCOMPARE(widget->geometry(), pixels);
}

void TestPanelWindow::objectNamesFollowTheLayout_data()
{
    using namespace Handles;
    QTest::addColumn<Handle>("control");
    QTest::addColumn<QString>("name");
    // A control of an array: its row; -1 for a control of its own.
    QTest::addColumn<int>("index");
    QTest::newRow("window") << window() << "Form1" << -1;
    QTest::newRow("FM frame") << frame(Band::FM) << "Frame1" << -1;
    QTest::newRow("AM frame") << frame(Band::AM) << "Frame2" << -1;
    QTest::newRow("port box") << portBox() << "Text5" << -1;
    QTest::newRow("Open") << Handles::openButton() << "CommandCOM1" << -1;
    QTest::newRow("FM Memory") << memoryButton(Band::FM) << "Command3" << -1;
    QTest::newRow("AM Memory") << memoryButton(Band::AM) << "Command4" << -1;
    QTest::newRow("drain timer") << drainTimer() << "Timer1" << -1;
    // Each entry stands for a whole array of controls: the loop below calls its function once per
    // row, giving tests such as Text1(0) and Text1(1) that expect one shared name with different
    // indexes.
    const struct
    {
        Handle (*control)(Band, int);
        Band band;
        const char *name;
    } arrays[] = {
        {numberLabel, Band::FM, "Label1"},  {frequencyBox, Band::FM, "Text1"},
        {tuneButton, Band::FM, "Command1"}, {nameBox, Band::FM, "Text2"},
        {numberLabel, Band::AM, "Label2"},  {frequencyBox, Band::AM, "Text3"},
        {tuneButton, Band::AM, "Command2"}, {nameBox, Band::AM, "Text4"},
    };
    for (const auto &array : arrays) {
        for (int index = 0; index < SlotCount; ++index)
            QTest::addRow("%s(%d)", array.name, index)
                << array.control(array.band, index) << array.name << index;
    }
    // The slider, its caption and its value label, by property.
    const struct
    {
        // The numbers follow no rule from one column to the next (HScroll1 goes with Label131 and
        // Label11), and some names begin with Labe, so the table spells out each name exactly as
        // the control carries it.
        const char *property;
        const char *slider;
        const char *caption;
        const char *value;
    } rows[] = {
        {"volume", "HScroll17", "Label3", "Label4"},
        {"fm.deemphasis", "HScroll1", "Label131", "Label11"},
        {"fm.stereo", "HScroll2", "Label32", "Label12"},
        {"fm.mono", "HScroll3", "Labe33", "Label13"},
        {"fm.mute-rate", "HScroll4", "Label34", "Label14"},
        {"fm.mute-max", "HScroll5", "Label35", "Label15"},
        {"fm.mute-snr", "HScroll6", "Label36", "Label16"},
        {"fm.seek-snr", "HScroll7", "Label37", "Label17"},
        {"fm.seek-rssi", "HScroll8", "Label38", "Label18"},
        {"am.deemphasis", "HScroll9", "Labe39", "Label19"},
        {"am.filter", "HScroll10", "Label40", "Labe20"},
        {"am.mute-rate", "HScroll11", "Label141", "Label21"},
        {"am.mute-slope", "HScroll12", "Label142", "Label22"},
        {"am.mute-max", "HScroll13", "Labe43", "Labe23"},
        {"am.mute-snr", "HScroll14", "Label44", "Label24"},
        {"am.seek-snr", "HScroll15", "Label45", "Label25"},
        {"am.seek-rssi", "HScroll16", "Labe46", "Label26"},
    };
    for (const auto &row : rows) {
        // The row is found by the property's name, so the table does not depend on how the
        // properties are numbered.
        const int property = propertyNumber(QLatin1String(row.property));
        QTest::addRow("%s", row.slider) << slider(property) << row.slider << -1;
        QTest::addRow("%s", row.caption) << captionLabel(property) << row.caption << -1;
        QTest::addRow("%s", row.value) << valueLabel(property) << row.value << -1;
    }
}

// The names the layout gives the controls, each held by its control alone (by one control
// per row in an array).
void TestPanelWindow::objectNamesFollowTheLayout()
{
    QFETCH(Handle, control);
    QFETCH(QString, name);
    QFETCH(int, index);
    PanelFixture panel;
    QObject *object = control(*panel.window);
    QCOMPARE(object->objectName(), name);
    // property() gives an invalid QVariant for a control without an index; that case is mapped to
    // the -1 of the table.
    const QVariant row = object->property("index");
    QCOMPARE(row.isValid() ? row.toInt() : -1, index);
    QList<QObject *> everything = panel.window->findChildren<QObject *>();
    // findChildren() goes through all descendants but leaves out the window itself, whose own name
    // is checked as well.
    everything << panel.window.get();
    QList<QObject *> named;
    QList<QObject *> sameRow;
    for (QObject *other : std::as_const(everything)) {
        if (other->objectName() != name)
            continue;
        named << other;
        // For a lone control both sides are invalid and count as equal, so sameRow holds just that
        // control. In an array only the same index matches: of the SlotCount controls named Text1,
        // just one may have index 4.
        if (other->property("index") == row)
            sameRow << other;
    }
    QCOMPARE(named.size(), index < 0 ? 1 : SlotCount);
    QCOMPARE(sameRow, QList<QObject *>{object});
}

void TestPanelWindow::windowProperties()
{
    PanelFixture panel;
    panel.start();
    PanelWindow &window = *panel.window;
    QCOMPARE(window.windowTitle(), "Kelvane Trelmo-Radio");
    QCOMPARE(window.size(), QSize(620, 645));
    QCOMPARE(window.palette().color(QPalette::Window), window.palette().color(QPalette::Midlight));
    QCOMPARE(window.font().pointSizeF(), 8.25);
    QCOMPARE(window.font().weight(), QFont::Bold);
    QCOMPARE(window.frame(Band::FM)->title(), " FM ");
    QCOMPARE(window.frame(Band::AM)->title(), " AM ");
    // Indexes start at 0 and the numbers shown at 1, so index 19 reads 20.
    QCOMPARE(window.slotGrid(Band::FM).numberLabel(19)->text(), "20");
    QVERIFY(window.portBox()->completer());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window's own focus child: on a display without a window manager it is not active.
    QCOMPARE(window.focusWidget(), window.openButton());
}

void TestPanelWindow::tuneSendsTheBoxOfItsOwnRow_data()
{
    QTest::addColumn<Band>("band");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The expected bytes are the character codes of the text after a leading 102, closed by 13:
    // 98500 becomes 57 56 53 48 48. The box goes out as typed, so an empty one still sends 13 and
    // a leading blank is kept as 32.
    QTest::newRow("FM slot 1") << Band::FM << 0 << "98500"
                               << "102 | 57 56 53 48 48 13 |";
    QTest::newRow("AM slot 20") << Band::AM << 19 << "531"
                                << "102 | 53 51 49 13 |";
    QTest::newRow("empty box") << Band::FM << 5 << ""
                               << "102 | 13 |";
    QTest::newRow("leading blank") << Band::AM << 3 << " 7"
                                   << "102 | 32 55 13 |";
}

void TestPanelWindow::tuneSendsTheBoxOfItsOwnRow()
{
    QFETCH(Band, band);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    PanelFixture panel;
    panel.start();
    // Every other box holds something else, so a wrong row or band shows in the bytes.
    for (const Band other : Bands) {
        for (int k = 0; k < SlotCount; ++k) {
            panel.frequencyBox(other, k)->setText("999");
            panel.nameBox(other, k)->setText("999");
        }
    }
    // Set after the filling loop, which would otherwise overwrite it; the expected texts all
    // differ from the 999 elsewhere.
    panel.frequencyBox(band, index)->setText(text);
    QTest::mouseClick(panel.window->slotGrid(band).tuneButton(index), Qt::LeftButton);
    QCOMPARE(panel.serial.stream(), expected);
}

// A name too long for its box shows its start after loading, and again once the user has
// typed at its end and left the box.
void TestPanelWindow::longTextsShowTheirStart()
{
    PanelFixture panel;
    const QString longName = "Norddeutscher Rundfunk";
    // A frequency line followed by its name line fills one slot, here the first of FM. The file
    // must be in place before start(), which loads it.
    QByteArray stations = "98500\r\n" + longName.toLatin1() + "\r\n";
    QVERIFY(putFile(panel.path("Trelmofreq.ini"), stations));
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *name = panel.nameBox(Band::FM, 0);
    QCOMPARE(name->text(), longName);
    // Guards the test itself: if the name fitted the box, its start would show wherever the cursor
    // was.
    QVERIFY(name->fontMetrics().horizontalAdvance(longName) > name->width());
    QCOMPARE(name->cursorPosition(), 0);
    const QImage loaded = name->grab().toImage();
    // A box showing the text from its start, drawn the same way.
    QLineEdit fresh(longName, name->parentWidget());
    // As a child of the same parent the box takes the same font and palette. It is declared after
    // panel, so it is destroyed first and leaves the parent before the parent deletes its
    // children.
    fresh.setGeometry(name->geometry());
    fresh.setCursorPosition(0);
    QCOMPARE(loaded, fresh.grab().toImage());

    name->setFocus(Qt::TabFocusReason);
    // Focus by Tab selects the whole text, so without this the typed letter would replace the name
    // instead of following it.
    name->end(false);
    QTest::keyClicks(name, "s");
    QCOMPARE(name->cursorPosition(), longName.size() + 1);
    panel.nameBox(Band::FM, 1)->setFocus(Qt::TabFocusReason);
    QCOMPARE(name->cursorPosition(), 0);
    fresh.setText(longName + "s");
    fresh.setCursorPosition(0);
    QCOMPARE(name->grab().toImage(), fresh.grab().toImage());
}

// Tab into the port box selects the name with the cursor at its end; leaving the box shows
// the scheme and host again.
void TestPanelWindow::portBoxShowsItsStartAfterLeaving()
{
    PanelFixture panel;
    panel.start();
    // A box gets the keyboard focus only in the active window, so this comes before setFocus().
    QVERIFY(panel.showActive());
    QLineEdit *port = panel.window->portBox();
    port->setText("rfc2217://receiver.example.net:7000?ca=/home/listener/radio-ca.pem");
    port->setFocus(Qt::TabFocusReason);
    QCOMPARE(port->cursorPosition(), port->text().size());
    panel.nameBox(Band::FM, 0)->setFocus(Qt::TabFocusReason);
    QCOMPARE(port->cursorPosition(), 0);
}

void TestPanelWindow::slotBoxesTakeNoControlCharacters_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("inTheBox");
    // Each control character turns into one blank: the two tabs and two line feeds of the list
    // leave four, the last at the end of the text. The escape is replaced too, while the [2J after
    // it is ordinary text and stays.
    QTest::newRow("a pasted list") << "87600\tRadio Eins\n88800\tDeutschlandfunk\n"
                                   << "87600 Radio Eins 88800 Deutschlandfunk ";
    QTest::newRow("a carriage return") << "98500\r99000"
                                       << "98500 99000";
    QTest::newRow("an escape") << "98500\x1b[2J"
                               << "98500 [2J";
}

// Whatever a paste brings, a slot box holds no control character, and Enter sends one line.
void TestPanelWindow::slotBoxesTakeNoControlCharacters()
{
    QFETCH(QString, pasted);
    QFETCH(QString, inTheBox);
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *frequency = panel.frequencyBox(Band::FM, 0);
    frequency->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(frequency, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(frequency->text(), inTheBox);
    QTest::keyClick(frequency, Qt::Key_Return);
    QStringList sent = panel.serial.callsOf("SENDBYTE");
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.takeLast(), QString("SENDBYTE 13"));
    // mid(9) drops the word SENDBYTE and its blank, leaving the byte as a number. Codes below 32
    // are control characters; with the final 13 taken off, a second 13 among the rest would fail
    // here, so a single line was sent.
    for (const QString &call : sent)
        QVERIFY2(call.mid(9).toInt() >= 32, qPrintable(call));
}

QTEST_MAIN(TestPanelWindow)
#include "test_panelwindow.moc"
