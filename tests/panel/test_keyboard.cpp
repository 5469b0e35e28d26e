#include "panelfixture.h"
#include "receiverproperties.h"

#include <QApplication>
#include <QLabel>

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
    void enterInThePortBoxOpens();
    void ctrlQClosesAsTheCloseBoxDoes();
};

namespace {

QString propertyStream(int property, int value)
{
    auto digits = [](int n) {
        return (n >= 10 ? QString::number(48 + n / 10) + ' ' : QString()) +
               QString::number(48 + n % 10);
    };
    return "112 | " + digits(property) + " 13 | " + digits(value) + " 13 |";
}

bool showActive(PanelFixture &panel)
{
    // On a real display the window system gives the focus: ask for it once the window is
    // mapped (there is no window manager on the test's display to do it).
    panel.form->show();
    if (!QTest::qWaitForWindowExposed(panel.form.get()))
        return false;
    panel.form->activateWindow();
    return QTest::qWaitForWindowActive(panel.form.get());
}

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

} // namespace

void TestKeyboard::tabReachesEveryControlInOrder()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(showActive(panel));
    QStringList expected{"CommandCOM1", "Text5", "HScroll17"};
    for (const Band band : Bands) {
        const bool fm = band == Band::FM;
        // Frequency and name row by row, then the tune buttons.
        for (int index = 0; index < SlotCount; ++index) {
            for (const char *column :
                 fm ? std::array{"Text1", "Text2"} : std::array{"Text3", "Text4"})
                expected << QString("%1(%2)").arg(column).arg(index);
        }
        for (int index = 0; index < SlotCount; ++index)
            expected << QString("%1(%2)").arg(fm ? "Command1" : "Command2").arg(index);
        expected << (fm ? "Command3" : "Command4");
        for (int row = fm ? 1 : 9, last = row + 7; row <= last; ++row)
            expected << QString("HScroll%1").arg(row);
    }
    QStringList reached{nameOf(focused())};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        pressTab();
        reached << nameOf(focused());
    }
    QCOMPARE(reached, expected);
    // Round again to "Open".
    pressTab();
    QCOMPARE(nameOf(focused()), "CommandCOM1");
    QVERIFY(panel.serial.calls.isEmpty());
}

void TestKeyboard::keysOnTheFocusedSlider_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("caption");
    // From "Open": the port box, then the volume; 20 FM rows of two, 20 "kHz" buttons and
    // "Memory" lead to the first FM slider.
    const int volume = 2;
    const int firstFm = volume + 20 * 3 + 2;
    const int filter = firstFm + 8 + 20 * 3 + 2;
    QTest::newRow("volume Left") << volume << int(Qt::Key_Left) << 0 << 62 << " 62 dB";
    QTest::newRow("volume Down") << volume << int(Qt::Key_Down) << 0 << 62 << " 62 dB";
    QTest::newRow("volume Page Down") << volume << int(Qt::Key_PageDown) << 0 << 62 << " 62 dB";
    QTest::newRow("volume Home") << volume << int(Qt::Key_Home) << 0 << 0 << " 0 dB";
    QTest::newRow("Deemphasis Home") << firstFm << int(Qt::Key_Home) << 1 << 0 << " 0";
    QTest::newRow("Stereo Up") << firstFm + 1 << int(Qt::Key_Up) << 2 << 50 << " 50 dBuV";
    QTest::newRow("Stereo Right") << firstFm + 1 << int(Qt::Key_Right) << 2 << 50 << " 50 dBuV";
    QTest::newRow("Stereo Page Up") << firstFm + 1 << int(Qt::Key_PageUp) << 2 << 50 << " 50 dBuV";
    QTest::newRow("Mute Rate End") << firstFm + 3 << int(Qt::Key_End) << 4 << 100 << " 100 dB/s";
    QTest::newRow("Filter Right") << filter << int(Qt::Key_Right) << 10 << 2 << "3 kHz";
    QTest::newRow("Filter End") << filter << int(Qt::Key_End) << 10 << 0 << "6 kHz";
    QTest::newRow("Filter Home") << filter << int(Qt::Key_Home) << 10 << 4 << "1 kHz";
}

void TestKeyboard::keysOnTheFocusedSlider()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, property);
    QFETCH(int, value);
    QFETCH(QString, caption);
    PanelFixture panel;
    panel.start();
    QVERIFY(showActive(panel));
    pressTab(tabs);
    QCOMPARE(focused(), panel.form->slider(property));
    QTest::keyClick(keyboard(), Qt::Key(key));
    QCOMPARE(panel.serial.stream(), propertyStream(property, value));
    QCOMPARE(panel.form->valueLabel(property)->text(), caption);
    // The next key is the next exchange, from the new value.
    panel.serial.calls.clear();
    QTest::keyClick(keyboard(), Qt::Key(key));
    const ReceiverProperty &row = ReceiverProperties::at(property);
    const int next = row.valueAt(panel.form->slider(property)->value());
    if (next == value)
        QVERIFY2(panel.serial.calls.isEmpty(), "a key at the end of the range sends nothing");
    else
        QCOMPARE(panel.serial.stream(), propertyStream(property, next));
}

void TestKeyboard::clickGivesASliderTheFocus()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(showActive(panel));
    QScrollBar *stereo = panel.form->slider(2);
    // Just left of the right arrow: the track, a step to the right.
    QTest::mouseClick(stereo, Qt::LeftButton, {},
                      QPoint(stereo->width() - 20, stereo->height() / 2));
    QTRY_COMPARE(focused(), stereo);
    QTest::keyClick(keyboard(), Qt::Key_Right);
    QCOMPARE(panel.serial.stream(), propertyStream(2, 50) + ' ' + propertyStream(2, 51));
}

void TestKeyboard::enterInThePortBoxOpens()
{
    PanelFixture panel;
    panel.start();
    QVERIFY(showActive(panel));
    pressTab();
    QCOMPARE(focused(), panel.form->portBox());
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
    QVERIFY(showActive(panel));
    pressTab(2);
    QTest::keyClick(keyboard(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!panel.form->isVisible());
    QVERIFY(panel.form->isShutDown());
    QCOMPARE(panel.serial.calls, QStringList{"CLOSECOM"});
    QVERIFY(QFile::exists(panel.path("Trelmofreq.ini")));
    QVERIFY(QFile::exists(panel.path("COM.ini")));
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
