#include "contrast.h"
#include "panelfixture.h"
#include "receiverproperties.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QSet>
#include <QTextDocument>

// What a screen reader gets from the window: a name per control that tells it apart from all
// others, the sliders' values in the receiver's terms, a value set through the accessibility
// interface that goes out as a key on the slider would send it, and a focus mark that shows
// where the keys go.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void everyControlHasItsOwnName();
    void namesTellSlotColumnAndBand_data();
    void namesTellSlotColumnAndBand();
    void slidersTellTheProperty_data();
    void slidersTellTheProperty();
    void readerHearsWhatTheLabelShows();
    void settingAValueIsAKeyStep_data();
    void settingAValueIsAKeyStep();
    void focusIsMarkedOnEveryControl();
    void textQueriesEndAtEveryOffset_data();
    void textQueriesEndAtEveryOffset();
    void coloursThatMeanSomethingStandOut_data();
    void coloursThatMeanSomethingStandOut();
};

namespace {

// Qt keeps the interface in its own cache and owns it, so callers use the pointer at once and
// never delete it.
QAccessibleInterface *accessibleOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The controls a user can reach with the keyboard.
QList<QWidget *> controls(const PanelFixture &panel)
{
    QList<QWidget *> found;
    for (QWidget *widget : panel.window->findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the widget would show if the window did, so the list is right
        // even in a test that never shows the window. The focus policy leaves out labels and
        // frames; the object name leaves out helper widgets that carry none.
        if (widget->focusPolicy() != Qt::NoFocus && !widget->objectName().isEmpty() &&
            widget->isVisibleTo(panel.window.get()))
            found << widget;
    }
    return found;
}

// The hint as its reader sees it: rich text (a hint that holds a typed name) as it shows.
QString plainHint(const QWidget *widget)
{
    const QString hint = widget->toolTip();
    // A plain hint goes back untouched, because setHtml() would fold its line breaks into blanks
    // and the comparison with the description would fail.
    if (!Qt::mightBeRichText(hint))
        return hint;
    QTextDocument shown;
    shown.setHtml(hint);
    return shown.toPlainText();
}

} // namespace

void TestAccessibility::everyControlHasItsOwnName()
{
    PanelFixture panel;
    panel.start();
    QHash<QString, QString> owners;
    QStringList faults;
    const QList<QWidget *> reachable = controls(panel);
    // Two boxes a slot and its tune button in each band, "Memory" in each, a slider a
    // property, the port box and "Open".
    QCOMPARE(reachable.size(), 2 * (SlotCount * 3 + 1) + ReceiverProperties::Count + 2);
    for (QWidget *widget : reachable) {
        const QString control =
            widget->objectName() + '(' + widget->property("index").toString() + ')';
        const QString name = accessibleOf(widget)->text(QAccessible::Name);
        const QString frame = widget->parentWidget()->property("title").toString();
        if (name.trimmed().isEmpty() || name.trimmed() == frame.trimmed())
            faults << control + " is called \"" + name + '"';
        else if (owners.contains(name))
            faults << control + " shares \"" + name + "\" with " + owners.value(name);
        owners.insert(name, control);
        // The hint, which a screen reader reads after the name, in plain text.
        // A slider's description starts with its value and unit, then the hint.
        const QString description = accessibleOf(widget)->text(QAccessible::Description);
        if (description.section('\n', qobject_cast<QScrollBar *>(widget) ? 1 : 0) !=
            plainHint(widget))
            faults << control + " is described otherwise than its hint says";
    }
    QCOMPARE(faults, QStringList());
}

void TestAccessibility::namesTellSlotColumnAndBand_data()
{
    using namespace Handles;
    QTest::addColumn<Handle>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    const int text = QAccessible::EditableText, button = QAccessible::Button;
    const int slider = QAccessible::Slider;
    QTest::newRow("FM frequency") << frequencyBox(Band::FM, 4) << "FM slot 5 frequency" << text;
    QTest::newRow("FM name") << nameBox(Band::FM, 4) << "FM slot 5 name" << text;
    QTest::newRow("FM tune") << tuneButton(Band::FM, 4) << "Tune FM slot 5" << button;
    QTest::newRow("AM frequency, last row")
        << frequencyBox(Band::AM, 19) << "AM slot 20 frequency" << text;
    QTest::newRow("AM name, first row") << nameBox(Band::AM, 0) << "AM slot 1 name" << text;
    QTest::newRow("AM tune") << tuneButton(Band::AM, 9) << "Tune AM slot 10" << button;
    QTest::newRow("FM Memory") << memoryButton(Band::FM) << "Write FM memories" << button;
    QTest::newRow("AM Memory") << memoryButton(Band::AM) << "Write AM memories" << button;
    QTest::newRow("port box") << portBox() << "Serial port" << text;
    QTest::newRow("Open") << openButton() << "Open" << button;
    QTest::newRow("volume") << Handles::slider(propertyNumber("volume")) << "Volume" << slider;
    QTest::newRow("FM Stereo") << Handles::slider(propertyNumber("fm.stereo")) << "FM Stereo"
                               << slider;
    QTest::newRow("AM Mute Rate") << Handles::slider(propertyNumber("am.mute-rate"))
                                  << "AM Mute Rate" << slider;
}

void TestAccessibility::namesTellSlotColumnAndBand()
{
    QFETCH(Handle, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    PanelFixture panel;
    panel.start();
    QWidget *widget = panel.widget(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = accessibleOf(widget);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // Line edits report themselves editable text; Qt calls that role EditableText.
    QCOMPARE(int(accessible->role()), role);
}

void TestAccessibility::slidersTellTheProperty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    // A step to the right, then what the value and its text are.
    QTest::addColumn<int>("rightValue");
    QTest::addColumn<QString>("rightShown");
    // clang-format off
    QTest::newRow("Vol")           << "volume"        << 0 <<  63 << 63 << "63 dB"    << 63 << "63 dB";
    QTest::newRow("FM Deemphasis") << "fm.deemphasis" << 0 <<   2 <<  2 << "2"        <<  2 << "2";
    QTest::newRow("FM Stereo")     << "fm.stereo"     << 0 <<  80 << 49 << "49 dBuV"  << 50 << "50 dBuV";
    QTest::newRow("FM Mono")       << "fm.mono"       << 0 <<  80 << 30 << "30 dBuV"  << 31 << "31 dBuV";
    QTest::newRow("FM Mute Rate")  << "fm.mute-rate"  << 0 << 100 << 64 << "64 dB/s"  << 65 << "65 dB/s";
    QTest::newRow("FM Mute Max")   << "fm.mute-max"   << 0 <<  32 << 16 << "16 dB"    << 17 << "17 dB";
    QTest::newRow("FM Mute SNR")   << "fm.mute-snr"   << 0 <<  25 <<  4 << "4 dB"     <<  5 << "5 dB";
    QTest::newRow("FM Seek SNR")   << "fm.seek-snr"   << 0 <<  20 <<  3 << "3 dB"     <<  4 << "4 dB";
    QTest::newRow("FM Seek RSSI")  << "fm.seek-rssi"  << 0 <<  60 << 20 << "20 dBuV"  << 21 << "21 dBuV";
    QTest::newRow("AM Deemphasis") << "am.deemphasis" << 0 <<   1 <<  0 << "0"        <<  1 << "1";
    QTest::newRow("AM Filter")     << "am.filter"     << 1 <<   6 <<  2 << "2 kHz"    <<  3 << "3 kHz";
    QTest::newRow("AM Mute Rate")  << "am.mute-rate"  << 4 << 100 << 64 << "64 dB/s"  << 65 << "65 dB/s";
    QTest::newRow("AM Mute Slope") << "am.mute-slope" << 0 <<   6 <<  2 << "2 dB/dB"  <<  3 << "3 dB/dB";
    QTest::newRow("AM Mute Max")   << "am.mute-max"   << 0 <<  32 << 16 << "16 dB"    << 17 << "17 dB";
    QTest::newRow("AM Mute SNR")   << "am.mute-snr"   << 0 <<  20 <<  5 << "5 dB"     <<  6 << "6 dB";
    QTest::newRow("AM Seek SNR")   << "am.seek-snr"   << 1 <<  15 <<  5 << "5 dB"     <<  6 << "6 dB";
    QTest::newRow("AM Seek RSSI")  << "am.seek-rssi"  << 0 <<  60 << 25 << "25 dBuV"  << 26 << "26 dBuV";
    // clang-format on
}

void TestAccessibility::slidersTellTheProperty()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(int, rightValue);
    QFETCH(QString, rightShown);
    PanelFixture panel;
    panel.start();
    QScrollBar *slider = panel.window->slider(property);
    QAccessibleInterface *accessible = accessibleOf(slider);
    QAccessibleValueInterface *values = accessible->valueInterface();
    QVERIFY(values);
    QCOMPARE(values->minimumValue().toInt(), minimum);
    QCOMPARE(values->maximumValue().toInt(), maximum);
    QCOMPARE(values->currentValue().toInt(), value);
    QCOMPARE(values->minimumStepSize().toInt(), 1);
    QCOMPARE(accessible->text(QAccessible::Value), shown);
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(values->currentValue().toInt(), rightValue);
    QCOMPARE(accessible->text(QAccessible::Value), rightShown);
    // The label the sighted user reads says the same.
    QCOMPARE(panel.window->valueLabel(property)->text().trimmed(), rightShown);
}

// At every position of every slider, from the left end to the right: the value a reader gets
// is the number in the value label, it rises to the right, and the label's text with its
// unit leads the description.
void TestAccessibility::readerHearsWhatTheLabelShows()
{
    PanelFixture panel;
    panel.start();
    QStringList faults;
    for (int property = 0; property < ReceiverProperties::Count; ++property) {
        QScrollBar *slider = panel.window->slider(property);
        QAccessibleInterface *accessible = accessibleOf(slider);
        QAccessibleValueInterface *values = accessible->valueInterface();
        const QString name = accessible->text(QAccessible::Name);
        QTest::keyClick(slider, Qt::Key_Home);
        if (values->minimumValue().toInt() >= values->maximumValue().toInt())
            faults << name + ": minimum not below maximum";
        int previous = values->minimumValue().toInt() - 1;
        for (int step = 0; step < slider->maximum() + 1; ++step) {
            const QString label = panel.window->valueLabel(property)->text().trimmed();
            const int number = label.section(' ', 0, 0).toInt();
            const int value = values->currentValue().toInt();
            if (value != number || value <= previous)
                faults << QString("%1: %2 read where the label shows %3")
                              .arg(name)
                              .arg(value)
                              .arg(label);
            if (!accessible->text(QAccessible::Description).startsWith(label + '\n'))
                faults << name + ": description " + accessible->text(QAccessible::Description);
            previous = value;
            QTest::keyClick(slider, Qt::Key_Right);
        }
        if (previous != values->maximumValue().toInt())
            faults << name + ": the right end is not the maximum";
    }
    QCOMPARE(faults, QStringList());
}

void TestAccessibility::settingAValueIsAKeyStep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    // The value set through the accessibility interface.
    QTest::addColumn<int>("value");
    QTest::newRow("volume one down") << "volume" << int(Qt::Key_Left) << 62;
    QTest::newRow("volume to its start") << "volume" << int(Qt::Key_Home) << 0;
    // The AM filter is set in kHz, as its label shows it.
    QTest::newRow("AM filter to the right") << "am.filter" << int(Qt::Key_Right) << 3;
    QTest::newRow("AM filter to the left end") << "am.filter" << int(Qt::Key_Home) << 1;
    QTest::newRow("AM filter past the right end") << "am.filter" << int(Qt::Key_End) << 9;
    QTest::newRow("AM filter below the left end") << "am.filter" << int(Qt::Key_Home) << -7;
    QTest::newRow("AM Mute Rate past the top") << "am.mute-rate" << int(Qt::Key_End) << 250;
    QTest::newRow("AM Seek SNR below its range") << "am.seek-snr" << int(Qt::Key_Home) << 0;
    QTest::newRow("volume where it is") << "volume" << int(Qt::Key_End) << 63;
}

void TestAccessibility::settingAValueIsAKeyStep()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(int, key);
    QFETCH(int, value);
    PanelFixture byKey;
    byKey.start();
    QTest::keyClick(byKey.window->slider(property), Qt::Key(key));

    PanelFixture byReader;
    byReader.start();
    accessibleOf(byReader.window->slider(property))->valueInterface()->setCurrentValue(value);
    QCOMPARE(byReader.serial.calls, byKey.serial.calls);
    QCOMPARE(byReader.window->valueLabel(property)->text(),
             byKey.window->valueLabel(property)->text());
    // The end of the range sends nothing, whichever way it is asked for.
    QCOMPARE(byReader.serial.calls.isEmpty(),
             QTest::currentDataTag() == QString("volume where it is"));
}

void TestAccessibility::focusIsMarkedOnEveryControl()
{
    PanelFixture panel;
    panel.start();
    // Without an active window setFocus() only notes the wish and hasFocus() stays false.
    QVERIFY(panel.showActive());
    // The focus starts on "Open"; each control is drawn without it, then with it.
    QStringList unmarked;
    for (QWidget *widget : controls(panel)) {
        // "Open" holds the focus while the other controls are drawn without it, so the loop passes
        // over it.
        if (widget == panel.window->openButton())
            continue;
        const QRect place = widget->geometry();
        const QImage without = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        if (!widget->hasFocus())
            QFAIL(qPrintable(widget->objectName() + " takes no focus"));
        const QImage with = widget->grab().toImage();
        if (with == without)
            unmarked << widget->objectName() + '(' + widget->property("index").toString() + ')';
        // The mark must be painted within the control's place: neither moving nor resizing is
        // accepted.
        QCOMPARE(widget->geometry(), place);
        panel.window->openButton()->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(unmarked.join(" "), QString());
}

namespace {

QColor mostCommon(const QList<QRgb> &pixels)
{
    QHash<QRgb, int> counts;
    for (const QRgb pixel : pixels)
        ++counts[pixel];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(best))
            best = it.key();
    }
    return QColor(best);
}

} // namespace

void TestAccessibility::coloursThatMeanSomethingStandOut_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QPalette(QColor(239, 239, 239));
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    QTest::newRow("dark") << dark;
}

// Measured from what the window draws, on a light and a dark palette: the port box tinted for
// a port that gives no reply keeps its text at 4.5:1 against the tint, and a slider's focus
// mark stands out from the window around it by 3:1.
void TestAccessibility::coloursThatMeanSomethingStandOut()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    PanelFixture panel;
    panel.serial.openResult = 0;
    panel.start();
    QVERIFY(panel.showActive());
    QLineEdit *box = panel.window->portBox();
    box->setText("COM1");
    const QImage tinted = box->grab().toImage();
    QList<QRgb> inside;
    for (int y = 4; y < tinted.height() - 4; ++y) {
        for (int x = 4; x < tinted.width() - 4; ++x)
            inside << tinted.pixel(x, y);
    }
    const QColor tint = mostCommon(inside);
    double textRatio = 1;
    for (const QRgb pixel : inside)
        textRatio = std::max(textRatio, Contrast::ratio(tint, QColor(pixel)));

    QScrollBar *slider = panel.window->slider(propertyNumber("volume"));
    const QImage without = slider->grab().toImage();
    slider->setFocus(Qt::TabFocusReason);
    const QImage with = slider->grab().toImage();
    QList<QRgb> mark;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                mark << with.pixel(x, y);
        }
    }
    QVERIFY(!mark.isEmpty());
    const QRect around = slider->geometry().adjusted(-3, -3, 3, 3);
    const QColor window = QColor(slider->parentWidget()->grab(around).toImage().pixel(0, 0));
    const double markRatio = Contrast::ratio(mostCommon(mark), window);
    qInfo("%s: port box text %.2f:1 on %s, focus mark %s %.2f:1 against the window %s",
          QTest::currentDataTag(), textRatio, qPrintable(tint.name()),
          qPrintable(mostCommon(mark).name()), markRatio, qPrintable(window.name()));
    QApplication::setPalette(before);
    QVERIFY2(textRatio >= 4.5, qPrintable(QString::number(textRatio)));
    QVERIFY2(markRatio >= 3, qPrintable(QString::number(markRatio)));
}

void TestAccessibility::textQueriesEndAtEveryOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a path") << "/dev/ttyUSB0";
    QTest::newRow("a blank first") << " COM1";
    QTest::newRow("a name") << "ttyS0";
    QTest::newRow("punctuation alone") << "--";
}

// A screen reader asks for the character, word or sentence at, before and after any offset,
// also one past the end of a text that has just changed: every answer comes, within the
// text, whatever the port box holds.
void TestAccessibility::textQueriesEndAtEveryOffset()
{
    QFETCH(QString, text);
    PanelFixture panel;
    panel.start();
    panel.window->portBox()->setText(text);
    QAccessibleTextInterface *reader = accessibleOf(panel.window->portBox())->textInterface();
    QVERIFY(reader);
    QStringList answers;
    for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
        for (int offset = -2; offset <= text.size() + 2; ++offset) {
            int start = 0;
            int end = 0;
            for (const QString &found : {reader->textAtOffset(offset, boundary, &start, &end),
                                         reader->textBeforeOffset(offset, boundary, &start, &end),
                                         reader->textAfterOffset(offset, boundary, &start, &end)}) {
                if (!text.contains(found))
                    answers << QString("%1 at %2: %3").arg(boundary).arg(offset).arg(found);
            }
        }
    }
    QCOMPARE(answers, QStringList());
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
