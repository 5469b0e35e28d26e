#include "announcer.h"
#include "panelfixture.h"
#include "propertynames.h"
#include "receiverproperties.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QScreen>
#include <QTimer>

// The window driven from the keyboard alone: Tab reaches every kind of control in the order a
// user reads the window, the keys move a focused slider one exchange per key, and Enter in
// the port box opens the port.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void tabReachesEveryControlInOrder();
    void keysOnTheFocusedSlider_data();
    void keysOnTheFocusedSlider();
    void clickGivesASliderTheFocus();
    void tabTypesAStationList_data();
    void tabTypesAStationList();
    void enterInAFrequencyBoxTunes();
    void portListOpens_data();
    void portListOpens();
    void browsingThePortListKeepsTheBox();
    void noPortToListIsSaid();
    void enterInThePortBoxOpens();
    void ctrlQClosesAsTheCloseBoxDoes();
    void ctrlQWhileABoxIsUp_data();
    void ctrlQWhileABoxIsUp();
    void runStartedByAClickKeepsTheFocusOffTheSliders();
    void runKeepsTheFocusInAWindowThatIsNotActive();
};

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Keys reach the window as the window system delivers them, so they go to whatever holds the
// focus, and shortcuts see them first.
QWindow *keyboard()
{
    return QApplication::activeWindow()->windowHandle();
}

void pressTab(int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(keyboard(), Qt::Key_Tab);
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return "nothing";
    const QVariant index = widget->property("index");
    return widget->objectName() + (index.isValid() ? '(' + index.toString() + ')' : QString());
}

// How many presses of Tab lead from "Open" to a property's slider: the port box, then the
// volume; each band's rows of two boxes, its "kHz" buttons and "Memory", then its sliders.
struct Tabs
{
    int property;
    int count;
};

Tabs tabsTo(const char *name)
{
    const std::optional<int> property = PropertyNames::numberOf(QLatin1String(name));
    if (!property)
        qFatal("no property %s", name);
    const ReceiverProperty::Group group = ReceiverProperties::groupOf(*property);
    constexpr int volume = 2;
    // From a band's last slider before it: its boxes, "kHz" buttons and "Memory".
    constexpr int band = SlotCount * 3 + 1;
    const int firstFm = volume + band + 1;
    const int lastFm = firstFm + ReceiverProperties::countOf(ReceiverProperty::Group::FM) - 1;
    const int firstAm = lastFm + band + 1;
    const int first = group == ReceiverProperty::Group::Volume ? volume
                      : group == ReceiverProperty::Group::FM   ? firstFm
                                                               : firstAm;
    return {*property, first + ReceiverProperties::rowInGroup(*property)};
}

} // namespace

Q_DECLARE_METATYPE(Tabs)

void TestKeyboard::tabReachesEveryControlInOrder()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    const PanelWindow &window = *panel.window;
    QList<QWidget *> order{window.openButton(), window.portBox(),
                           window.slider(propertyNumber("volume"))};
    for (const Band band : Bands) {
        const SlotGrid &grid = window.slotGrid(band);
        // Frequency and name row by row, then the tune buttons.
        for (int index = 0; index < SlotCount; ++index)
            order << grid.frequencyBox(index) << grid.nameBox(index);
        for (int index = 0; index < SlotCount; ++index)
            order << grid.tuneButton(index);
        order << window.memoryButton(band);
        // The band's sliders, top to bottom.
        for (const ReceiverProperty &property : ReceiverProperties::All) {
            if (property.group ==
                (band == Band::FM ? ReceiverProperty::Group::FM : ReceiverProperty::Group::AM))
                order << window.slider(property.number);
        }
    }
    QStringList expected;
    for (const QWidget *widget : std::as_const(order))
        expected << nameOf(widget);
    QStringList reached{nameOf(focused())};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        pressTab();
        reached << nameOf(focused());
    }
    QCOMPARE(reached, expected);
    // Round again to "Open".
    pressTab();
    QCOMPARE(focused(), window.openButton());
    QVERIFY(panel.serial.calls.isEmpty());
}

void TestKeyboard::keysOnTheFocusedSlider_data()
{
    QTest::addColumn<Tabs>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("caption");
    QTest::newRow("volume Left") << tabsTo("volume") << int(Qt::Key_Left) << 62 << " 62 dB";
    QTest::newRow("volume Down") << tabsTo("volume") << int(Qt::Key_Down) << 62 << " 62 dB";
    QTest::newRow("volume Page Down")
        << tabsTo("volume") << int(Qt::Key_PageDown) << 62 << " 62 dB";
    QTest::newRow("volume Home") << tabsTo("volume") << int(Qt::Key_Home) << 0 << " 0 dB";
    QTest::newRow("Deemphasis Home") << tabsTo("fm.deemphasis") << int(Qt::Key_Home) << 0 << " 0";
    QTest::newRow("Stereo Up") << tabsTo("fm.stereo") << int(Qt::Key_Up) << 50 << " 50 dBuV";
    QTest::newRow("Stereo Right") << tabsTo("fm.stereo") << int(Qt::Key_Right) << 50 << " 50 dBuV";
    QTest::newRow("Stereo Page Up")
        << tabsTo("fm.stereo") << int(Qt::Key_PageUp) << 50 << " 50 dBuV";
    QTest::newRow("Mute Rate End")
        << tabsTo("fm.mute-rate") << int(Qt::Key_End) << 100 << " 100 dB/s";
    QTest::newRow("Filter Right") << tabsTo("am.filter") << int(Qt::Key_Right) << 2 << "3 kHz";
    QTest::newRow("Filter End") << tabsTo("am.filter") << int(Qt::Key_End) << 0 << "6 kHz";
    QTest::newRow("Filter Home") << tabsTo("am.filter") << int(Qt::Key_Home) << 4 << "1 kHz";
}

void TestKeyboard::keysOnTheFocusedSlider()
{
    QFETCH(Tabs, tabs);
    QFETCH(int, key);
    QFETCH(int, value);
    const int property = tabs.property;
    QFETCH(QString, caption);
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    pressTab(tabs.count);
    QCOMPARE(focused(), panel.window->slider(property));
    QTest::keyClick(keyboard(), Qt::Key(key));
    QCOMPARE(panel.serial.stream(), propertyStream(property, value));
    QCOMPARE(panel.window->valueLabel(property)->text(), caption);
    // The next key is the next exchange, from the new value.
    panel.serial.calls.clear();
    QTest::keyClick(keyboard(), Qt::Key(key));
    const ReceiverProperty &row = ReceiverProperties::at(property);
    const int next = row.valueAt(panel.window->slider(property)->value());
    if (next == value)
        QVERIFY2(panel.serial.calls.isEmpty(), "a key at the end of the range sends nothing");
    else
        QCOMPARE(panel.serial.stream(), propertyStream(property, next));
}

void TestKeyboard::clickGivesASliderTheFocus()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    QScrollBar *stereo = panel.window->slider(propertyNumber("fm.stereo"));
    // Just left of the right arrow: the track, a step to the right.
    QTest::mouseClick(stereo, Qt::LeftButton, {},
                      QPoint(stereo->width() - 20, stereo->height() / 2));
    QTRY_COMPARE(focused(), stereo);
    QTest::keyClick(keyboard(), Qt::Key_Right);
    QCOMPARE(panel.serial.stream(),
             propertyStream("fm.stereo", 50) + ' ' + propertyStream("fm.stereo", 51));
}

void TestKeyboard::tabTypesAStationList_data()
{
    QTest::addColumn<int>("band");
    QTest::newRow("FM") << int(Band::FM);
    QTest::newRow("AM") << int(Band::AM);
}

// Names with blanks typed after a Tab land in the name box: no blank reaches a "kHz" button.
void TestKeyboard::tabTypesAStationList()
{
    QFETCH(int, band);
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    const Band typed = Band(band);
    QTest::mouseClick(panel.frequencyBox(typed, 0), Qt::LeftButton);
    QTRY_COMPARE(focused(), panel.frequencyBox(typed, 0));
    const QStringList stations{"98500", "Radio One Berlin", "101700", "Klassik Radio", "87.5 MHz"};
    for (const QString &text : stations) {
        for (const QChar c : text)
            QTest::keyClick(keyboard(), c.toLatin1());
        pressTab();
    }
    QCOMPARE(panel.frequencyBox(typed, 0)->text(), "98500");
    QCOMPARE(panel.nameBox(typed, 0)->text(), "Radio One Berlin");
    QCOMPARE(panel.frequencyBox(typed, 1)->text(), "101700");
    QCOMPARE(panel.nameBox(typed, 1)->text(), "Klassik Radio");
    QCOMPARE(panel.frequencyBox(typed, 2)->text(), "87.5 MHz");
    QCOMPARE(focused(), panel.nameBox(typed, 2));
    QCOMPARE(panel.serial.calls, QStringList());
    // Back again the same way.
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), panel.frequencyBox(typed, 2));
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), panel.nameBox(typed, 1));
}

// Enter in a frequency box does what the row's "kHz" button does; Enter in a name box nothing.
void TestKeyboard::enterInAFrequencyBoxTunes()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    panel.frequencyBox(Band::AM, 2)->setText("1008");
    panel.frequencyBox(Band::AM, 3)->setText("1422");
    panel.window->slotGrid(Band::AM).tuneButton(2)->click();
    const QStringList byButton = panel.serial.calls;
    QVERIFY(!byButton.isEmpty());
    panel.serial.calls.clear();
    panel.frequencyBox(Band::AM, 2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(keyboard(), Qt::Key_Return);
    QCOMPARE(panel.serial.calls, byButton);
    panel.serial.calls.clear();
    panel.nameBox(Band::AM, 2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(keyboard(), Qt::Key_Return);
    QCOMPARE(panel.serial.calls, QStringList());
}

void TestKeyboard::portListOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("holding");
    for (const char *how : {"click", "Down", "F4", "Alt+Down"}) {
        QTest::newRow(qPrintable(QString("%1, empty box").arg(how))) << how << "";
        QTest::newRow(qPrintable(QString("%1, box holds a name").arg(how))) << how << "COM1:";
    }
}

// The whole list, every port with its description, whatever the box holds, as wide as its
// longest entry: the box itself is 49 pixels wide.
void TestKeyboard::portListOpens()
{
    QFETCH(QString, how);
    QFETCH(QString, holding);
    PanelFixture panel;
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const QString longest = byId + " \u2014 FT232R USB UART on ttyUSB0";
    panel.window->ports =
        QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}, {byId, "FT232R USB UART on ttyUSB0"}};
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *box = panel.window->portBox();
    box->setText(holding);
    QAbstractItemView *list = box->completer()->popup();
    if (how == "click") {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    } else {
        pressTab();
        QCOMPARE(focused(), box);
        QVERIFY2(!list->isVisible(), "the list opens only when asked for");
        QTest::keyClick(keyboard(), how == "F4" ? Qt::Key_F4 : Qt::Key_Down,
                        how == "Alt+Down" ? Qt::AltModifier : Qt::NoModifier);
    }
    QTRY_VERIFY(list->isVisible());
    QStringList offered;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        offered << list->model()->index(row, 0).data().toString();
    QCOMPARE(offered, QStringList({"ttyUSB0 \u2014 FT232R USB UART", longest}));
    QCOMPARE(box->text(), holding);
    const int needed = list->fontMetrics().horizontalAdvance(longest);
    const QRect screen = box->screen()->availableGeometry();
    QTRY_VERIFY2(
        list->viewport()->width() >= std::min(needed, screen.width() - 40),
        qPrintable(QString("list %1 px wide, entry %2 px").arg(list->width()).arg(needed)));
    // Enter on an entry puts its name alone into the box and opens it, as Enter in the box does.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(panel.serial.calls.isEmpty());
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->text(), byId);
    QCOMPARE(panel.serial.callsOf("OPENCOM"), QStringList{"OPENCOM " + byId + ":38400,N,8,1"});
}

// A system without serial ports (a container, a laptop with the adapter not plugged in): F4
// opens no list, and a screen reader hears why instead of nothing.
void TestKeyboard::noPortToListIsSaid()
{
    PanelFixture panel;
    panel.window->ports = QList<PortEntry>{};
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *box = panel.window->portBox();
    pressTab();
    QCOMPARE(focused(), box);
    box->setText("ttyACM3");
    QTest::keyClick(keyboard(), Qt::Key_F4);
    QCOMPARE(panel.window->announcer()->lastText(),
             QString("No serial ports found; type the port's name"));
    QVERIFY(!box->completer()->popup()->isVisible());
    QCOMPARE(box->text(), QString("ttyACM3"));
    QVERIFY(panel.serial.calls.isEmpty());
}

// Down and Up in the open list only move through it: the box keeps what was typed, Escape
// closes the list with the box as it was, and only Enter puts an entry into the box. A
// screen reader hears that a list of so many entries opened.
void TestKeyboard::browsingThePortListKeepsTheBox()
{
    PanelFixture panel;
    panel.window->ports = QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}, {"ttyS0", ""}};
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *box = panel.window->portBox();
    QAbstractItemView *list = box->completer()->popup();
    pressTab();
    QCOMPARE(focused(), box);
    box->clear();
    QTest::keyClicks(box, "ttyACM3");
    QTRY_VERIFY(!list->isVisible() || list->model()->rowCount() == 0);
    QTest::keyClick(keyboard(), Qt::Key_F4);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(panel.window->announcer()->lastText(), QString("List of serial ports, 2 entries"));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(list, key);
        QCOMPARE(box->text(), QString("ttyACM3"));
    }
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->text(), QString("ttyACM3"));
    QVERIFY(panel.serial.calls.isEmpty());
    // Opened again, after the focus has left the box and come back.
    pressTab();
    QTest::keyClick(keyboard(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), box);
    QTest::keyClick(keyboard(), Qt::Key_F4);
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(box->text(), QString("ttyACM3"));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->text(), QString("ttyS0"));
}

void TestKeyboard::enterInThePortBoxOpens()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    pressTab();
    QCOMPARE(focused(), panel.window->portBox());
    QTest::keyClick(keyboard(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : QByteArray("ttyUSB3"))
        QTest::keyClick(keyboard(), c);
    QVERIFY(panel.serial.callsOf("OPENCOM").isEmpty());
    QTest::keyClick(keyboard(), Qt::Key_Return);
    QCOMPARE(panel.serial.calls,
             (QStringList{"OPENCOM ttyUSB3:38400,N,8,1", "TIMEINIT", "TIMEOUTS 300"}));
}

void TestKeyboard::ctrlQClosesAsTheCloseBoxDoes()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    pressTab(2);
    QTest::keyClick(keyboard(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!panel.window->isVisible());
    QVERIFY(panel.window->isShutDown());
    QCOMPARE(panel.serial.calls, QStringList{"CLOSECOM"});
    QVERIFY(QFile::exists(panel.path("Trelmofreq.ini")));
    QVERIFY(QFile::exists(panel.path("COM.ini")));
}

void TestKeyboard::ctrlQWhileABoxIsUp_data()
{
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("at start-up") << true;
    QTest::newRow("after Open") << false;
}

// "COM Interface Error" is up, at start-up before the window shows or after "Open": Ctrl+Q in
// the box ends the program as the close box does, the files saved.
void TestKeyboard::ctrlQWhileABoxIsUp()
{
    QFETCH(bool, atStartUp);
    PanelFixture panel;
    panel.serial.openResult = 0;
    int boxes = 0;
    const auto pressCtrlQInTheBox = [&](const QString &text) {
        QVERIFY(text.startsWith("COM Interface Error"));
        ++boxes;
        QTimer::singleShot(100, [] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        });
    };
    if (!atStartUp) {
        panel.start();
        QVERIFY(panel.showActive());
    }
    panel.window->showsBoxes = true;
    panel.window->onMessage = pressCtrlQInTheBox;
    if (atStartUp)
        panel.window->startUp();
    else
        QTest::mouseClick(panel.window->openButton(), Qt::LeftButton);
    QCOMPARE(boxes, 1);
    QTRY_VERIFY(panel.window->isShutDown());
    QVERIFY(!panel.window->isVisible());
    QVERIFY(QFile::exists(panel.path("Trelmofreq.ini")));
    QVERIFY(QFile::exists(panel.path("COM.ini")));
}

// "Memory" clicked takes the focus and is disabled for its run: the focus must not pass to the
// first slider below it, where an arrow key would send a change the user never asked for. It
// is back on the button after the run.
void TestKeyboard::runStartedByAClickKeepsTheFocusOffTheSliders()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(panel.showActive());
    panel.frequencyBox(Band::FM, 0)->setText("98500");
    QPushButton *memory = panel.window->memoryButton(Band::FM);
    QStringList focusAtEventRuns;
    panel.serial.onReadString = [&] {
        QTimer::singleShot(0, [&] { focusAtEventRuns << nameOf(focused()); });
    };
    QTest::mouseClick(memory, Qt::LeftButton);
    QVERIFY(!panel.serial.callsOf("SENDBYTE 110").isEmpty());
    QVERIFY(
        !focusAtEventRuns.contains(nameOf(panel.window->slider(propertyNumber("fm.deemphasis")))));
    QCOMPARE(focused(), memory);
    panel.serial.onReadString = {};
    panel.serial.calls.clear();
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(keyboard(), key);
    QVERIFY2(panel.serial.callsOf("SENDBYTE").isEmpty(), qPrintable(panel.serial.stream()));
}

// Without a window manager the window may show and take clicks without ever being active:
// the focus stays on "Memory" all the same, and no slider takes it.
void TestKeyboard::runKeepsTheFocusInAWindowThatIsNotActive()
{
    PanelFixture panel;
    panel.start();
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get()));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // A compositor activates a new window of its own accord.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &elsewhere; }));
    QVERIFY(!panel.window->isActiveWindow());
    panel.frequencyBox(Band::FM, 0)->setText("98500");
    QPushButton *memory = panel.window->memoryButton(Band::FM);
    memory->setFocus(Qt::MouseFocusReason);
    QCOMPARE(panel.window->focusWidget(), memory);
    QStringList focusAtEventRuns;
    panel.serial.onReadString = [&] { focusAtEventRuns << nameOf(panel.window->focusWidget()); };
    memory->click();
    QVERIFY(!panel.serial.callsOf("SENDBYTE 110").isEmpty());
    QVERIFY2(
        !focusAtEventRuns.contains(nameOf(panel.window->slider(propertyNumber("fm.deemphasis")))),
        qPrintable(focusAtEventRuns.join(' ')));
    QCOMPARE(panel.window->focusWidget(), memory);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
