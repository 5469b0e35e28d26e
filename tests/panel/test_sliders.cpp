#include "panelfixture.h"

#include <QLabel>

// The volume slider and the reception sliders: start state, what a committed change
// sends, and what the value label shows afterwards.
class TestSliders : public QObject
{
    Q_OBJECT

private slots:
    // The same seventeen properties appear here and in dragToEachEnd_data, so a changed range or
    // start value may need an edit in both tables.
    void everyRow_data();
    void everyRow();
    void keysReachTheEnds_data();
    void keysReachTheEnds();
    void dragSendsOnlyTheFinalValue();
    void labelChangesOnlyAfterTheExchange();
    void dragToEachEnd_data();
    void dragToEachEnd();
};

namespace {

enum class End { Left, Right };

// Clicks two pixels inside the chosen edge at half height, which relies on the style drawing an
// arrow button at each end of the bar.
void clickArrow(QScrollBar *bar, End end)
{
    const int x = end == End::Left ? 2 : bar->width() - 3;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
}

} // namespace

void TestSliders::everyRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("startCaption");
    // What one arrow click toward each end sends and shows; -1: the slider is at that end.
    QTest::addColumn<int>("leftValue");
    QTest::addColumn<QString>("leftCaption");
    QTest::addColumn<int>("rightValue");
    QTest::addColumn<QString>("rightCaption");

    // clang-format off
    QTest::newRow("Vol") << "volume" << "Vol" << "63 dB" << 62 << " 62 dB" << -1 << "";
    QTest::newRow("FM Deemphasis") << "fm.deemphasis" << "Deemphasis" << "2" << 1 << " 1" << -1 << "";
    QTest::newRow("FM Stereo") << "fm.stereo" << "Stereo" << "49 dBuV" << 48 << " 48 dBuV" << 50 << " 50 dBuV";
    QTest::newRow("FM Mono") << "fm.mono" << "Mono" << "30 dBuV" << 29 << " 29 dBuV" << 31 << " 31 dBuV";
    QTest::newRow("FM Mute Rate") << "fm.mute-rate" << "Mute Rate" << "64 dB/s" << 63 << " 63 dB/s" << 65 << " 65 dB/s";
    QTest::newRow("FM Mute Max") << "fm.mute-max" << "Mute Max" << "16 dB" << 15 << " 15 dB" << 17 << " 17 dB";
    QTest::newRow("FM Mute SNR") << "fm.mute-snr" << "Mute SNR" << "4 dB" << 3 << " 3 dB" << 5 << " 5 dB";
    QTest::newRow("FM Seek SNR") << "fm.seek-snr" << "Seek SNR" << "3 dB" << 2 << " 2 dB" << 4 << " 4 dB";
    QTest::newRow("FM Seek RSSI") << "fm.seek-rssi" << "Seek RSSI" << "20 dBuV" << 19 << " 19 dBuV" << 21 << " 21 dBuV";
    QTest::newRow("AM Deemphasis") << "am.deemphasis" << "Deemphasis" << "0" << -1 << "" << 1 << " 1";
    QTest::newRow("AM Filter") << "am.filter" << "Filter" << "2 kHz" << 4 << "1 kHz" << 2 << "3 kHz";
    QTest::newRow("AM Mute Rate") << "am.mute-rate" << "Mute Rate" << "64 dB/s" << 63 << " 63 dB/s" << 65 << " 65 dB/s";
    QTest::newRow("AM Mute Slope") << "am.mute-slope" << "Mute Slope" << "2 dB/dB" << 1 << " 1 dB/dB" << 3 << " 3 dB/dB";
    QTest::newRow("AM Mute Max") << "am.mute-max" << "Mute Max" << "16 dB" << 15 << " 15 dB" << 17 << " 17 dB";
    QTest::newRow("AM Mute SNR") << "am.mute-snr" << "Mute SNR" << "5 dB" << 4 << " 4 dB" << 6 << " 6 dB";
    QTest::newRow("AM Seek SNR") << "am.seek-snr" << "Seek SNR" << "5 dB" << 4 << " 4 dB" << 6 << " 6 dB";
    QTest::newRow("AM Seek RSSI") << "am.seek-rssi" << "Seek RSSI" << "25 dBuV" << 24 << " 24 dBuV" << 26 << " 26 dBuV";
    // clang-format on
}

void TestSliders::everyRow()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(QString, caption);
    QFETCH(QString, startCaption);
    QFETCH(int, leftValue);
    QFETCH(QString, leftCaption);
    QFETCH(int, rightValue);
    QFETCH(QString, rightCaption);

    for (End end : {End::Left, End::Right}) {
        PanelFixture panel;
        panel.start();
        QScrollBar *bar = panel.window->slider(property);
        QLabel *label = panel.window->valueLabel(property);
        QVERIFY(bar->isEnabled());
        QCOMPARE(panel.window->captionLabel(property)->text(), caption);
        QCOMPARE(label->text(), startCaption);
        QVERIFY(panel.serial.calls.isEmpty());

        clickArrow(bar, end);
        const int value = end == End::Left ? leftValue : rightValue;
        const QString shown = end == End::Left ? leftCaption : rightCaption;
        QCOMPARE(panel.serial.stream(), value < 0 ? QString() : propertyStream(property, value));
        QCOMPARE(label->text(), value < 0 ? startCaption : shown);
    }
}

void TestSliders::keysReachTheEnds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expectedStream");
    QTest::addColumn<QString>("expectedCaption");
    // clang-format off
    QTest::newRow("Filter right end") << "am.filter" << int(Qt::Key_End) << propertyStream("am.filter", 0) << "6 kHz";
    QTest::newRow("Filter left end") << "am.filter" << int(Qt::Key_Home) << propertyStream("am.filter", 4) << "1 kHz";
    QTest::newRow("FM Deemphasis to 0") << "fm.deemphasis" << int(Qt::Key_Home) << propertyStream("fm.deemphasis", 0) << " 0";
    QTest::newRow("FM Mute Rate at 100") << "fm.mute-rate" << int(Qt::Key_End) << "112 | " + wireDigits(propertyNumber("fm.mute-rate")) + " 13 | 58 48 13 |" << " 100 dB/s";
    QTest::newRow("AM Mute Rate at 100") << "am.mute-rate" << int(Qt::Key_End) << "112 | " + wireDigits(propertyNumber("am.mute-rate")) + " 13 | 58 48 13 |" << " 100 dB/s";
    QTest::newRow("AM Mute Rate bottom") << "am.mute-rate" << int(Qt::Key_Home) << propertyStream("am.mute-rate", 4) << " 4 dB/s";
    QTest::newRow("AM Seek SNR bottom") << "am.seek-snr" << int(Qt::Key_Home) << propertyStream("am.seek-snr", 1) << " 1 dB";
    QTest::newRow("right arrow key on Filter") << "am.filter" << int(Qt::Key_Right) << propertyStream("am.filter", 2) << "3 kHz";
    QTest::newRow("left arrow key on Filter") << "am.filter" << int(Qt::Key_Left) << propertyStream("am.filter", 4) << "1 kHz";
    QTest::newRow("right arrow key on Stereo") << "fm.stereo" << int(Qt::Key_Right) << propertyStream("fm.stereo", 50) << " 50 dBuV";
    QTest::newRow("left arrow key on Stereo") << "fm.stereo" << int(Qt::Key_Left) << propertyStream("fm.stereo", 48) << " 48 dBuV";
    // clang-format on
}

// Home and End reach an end of the range; from there, neither the arrow at that end nor the
// key again sends anything or changes the label.
void TestSliders::keysReachTheEnds()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(int, key);
    QFETCH(QString, expectedStream);
    QFETCH(QString, expectedCaption);
    PanelFixture panel;
    panel.start();
    QScrollBar *bar = panel.window->slider(property);
    QLabel *label = panel.window->valueLabel(property);
    QTest::keyClick(bar, Qt::Key(key));
    QCOMPARE(panel.serial.stream(), expectedStream);
    QCOMPARE(label->text(), expectedCaption);
    if (key != Qt::Key_Home && key != Qt::Key_End)
        return;
    panel.serial.calls.clear();
    clickArrow(bar, key == Qt::Key_Home ? End::Left : End::Right);
    QTest::keyClick(bar, Qt::Key(key));
    QVERIFY(panel.serial.calls.isEmpty());
    QCOMPARE(label->text(), expectedCaption);
}

void TestSliders::dragSendsOnlyTheFinalValue()
{
    PanelFixture panel;
    panel.start();
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get()));
    const int volume = propertyNumber("volume");
    auto *bar = panel.window->slider(volume);
    const QPoint grab = thumbRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    for (int dx = 5; dx <= 150; dx += 5)
        QTest::mouseMove(bar, grab - QPoint(dx, 0));
    QVERIFY(panel.serial.calls.isEmpty());
    const int dragged = 63 - bar->sliderPosition();
    QVERIFY2(dragged > 5, "the drag moved the thumb across several positions");
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab - QPoint(150, 0));
    QCOMPARE(panel.serial.stream(), propertyStream(volume, bar->value()));
    QCOMPARE(bar->value(), 63 - dragged);
    QCOMPARE(panel.window->valueLabel(volume)->text(), QString(" %1 dB").arg(bar->value()));
}

void TestSliders::labelChangesOnlyAfterTheExchange()
{
    PanelFixture panel;
    panel.start();
    const int muteRate = propertyNumber("fm.mute-rate");
    auto *label = panel.window->valueLabel(muteRate);
    QStringList seenDuringExchange;
    panel.serial.onReadString = [&] { seenDuringExchange << label->text(); };
    clickArrow(panel.window->slider(muteRate), End::Right);
    QCOMPARE(seenDuringExchange, QStringList(3, "64 dB/s"));
    QCOMPARE(label->text(), " 65 dB/s");
}

namespace {

// Takes the thumb and lets go of it beyond that end of the bar.
void dragTo(QScrollBar *bar, End end)
{
    // The thumb is located anew for each drag, since the previous one has moved it.
    const QPoint grab = thumbRect(bar).center();
    const QPoint beyond(end == End::Left ? -20 : bar->width() + 20, grab.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    // Goes by way of a point halfway before leaving the bar, at the height of the thumb
    // throughout.
    QTest::mouseMove(bar, (grab + beyond) / 2);
    QTest::mouseMove(bar, beyond);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, beyond);
}

} // namespace

void TestSliders::dragToEachEnd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("leftValue");
    QTest::addColumn<QString>("leftCaption");
    QTest::addColumn<int>("rightValue");
    QTest::addColumn<QString>("rightCaption");
    // clang-format off
    QTest::newRow("Vol")           << "volume"        << 0 << " 0 dB"    <<  63 << " 63 dB";
    QTest::newRow("FM Deemphasis") << "fm.deemphasis" << 0 << " 0"       <<   2 << " 2";
    QTest::newRow("FM Stereo")     << "fm.stereo"     << 0 << " 0 dBuV"  <<  80 << " 80 dBuV";
    QTest::newRow("FM Mono")       << "fm.mono"       << 0 << " 0 dBuV"  <<  80 << " 80 dBuV";
    QTest::newRow("FM Mute Rate")  << "fm.mute-rate"  << 0 << " 0 dB/s"  << 100 << " 100 dB/s";
    QTest::newRow("FM Mute Max")   << "fm.mute-max"   << 0 << " 0 dB"    <<  32 << " 32 dB";
    QTest::newRow("FM Mute SNR")   << "fm.mute-snr"   << 0 << " 0 dB"    <<  25 << " 25 dB";
    QTest::newRow("FM Seek SNR")   << "fm.seek-snr"   << 0 << " 0 dB"    <<  20 << " 20 dB";
    QTest::newRow("FM Seek RSSI")  << "fm.seek-rssi"  << 0 << " 0 dBuV"  <<  60 << " 60 dBuV";
    QTest::newRow("AM Deemphasis") << "am.deemphasis" << 0 << " 0"       <<   1 << " 1";
    QTest::newRow("AM Filter")     << "am.filter"     << 4 << "1 kHz"    <<   0 << "6 kHz";
    QTest::newRow("AM Mute Rate")  << "am.mute-rate"  << 4 << " 4 dB/s"  << 100 << " 100 dB/s";
    QTest::newRow("AM Mute Slope") << "am.mute-slope" << 0 << " 0 dB/dB" <<   6 << " 6 dB/dB";
    QTest::newRow("AM Mute Max")   << "am.mute-max"   << 0 << " 0 dB"    <<  32 << " 32 dB";
    QTest::newRow("AM Mute SNR")   << "am.mute-snr"   << 0 << " 0 dB"    <<  20 << " 20 dB";
    QTest::newRow("AM Seek SNR")   << "am.seek-snr"   << 1 << " 1 dB"    <<  15 << " 15 dB";
    QTest::newRow("AM Seek RSSI")  << "am.seek-rssi"  << 0 << " 0 dBuV"  <<  60 << " 60 dBuV";
    // clang-format on
}

// The thumb dragged as far left as it goes sends the property's minimum, as far right its
// maximum, and the value label shows what was sent. Left, right, left again: the last two
// drags move the thumb whatever end it starts at.
void TestSliders::dragToEachEnd()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(int, leftValue);
    QFETCH(QString, leftCaption);
    QFETCH(int, rightValue);
    QFETCH(QString, rightCaption);
    PanelFixture panel;
    panel.start();
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get()));
    QScrollBar *bar = panel.window->slider(property);
    QLabel *label = panel.window->valueLabel(property);

    dragTo(bar, End::Left);
    panel.serial.calls.clear();
    dragTo(bar, End::Right);
    QCOMPARE(panel.serial.stream(), propertyStream(property, rightValue));
    QCOMPARE(label->text(), rightCaption);
    panel.serial.calls.clear();
    dragTo(bar, End::Left);
    QCOMPARE(panel.serial.stream(), propertyStream(property, leftValue));
    QCOMPARE(label->text(), leftCaption);
}

QTEST_MAIN(TestSliders)
#include "test_sliders.moc"
