#include "panelfixture.h"

#include <QLabel>
#include <QStyle>
#include <QStyleOptionSlider>

// The volume slider and the sixteen reception sliders: start state, what a committed change
// sends, and what the value label shows afterwards.
class TestSliders : public QObject
{
    Q_OBJECT

private slots:
    void everyRow_data();
    void everyRow();
    void keysReachTheEnds_data();
    void keysReachTheEnds();
    void arrowAtTheEndSendsNothing_data();
    void arrowAtTheEndSendsNothing();
    void dragSendsOnlyTheFinalValue();
    void labelChangesOnlyAfterTheExchange();
};

namespace {

enum class End { Left, Right };

void clickArrow(QScrollBar *bar, End end)
{
    const int x = end == End::Left ? 2 : bar->width() - 3;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
}

QString propertyStream(int property, int value)
{
    auto digits = [](int n) {
        QStringList bytes;
        if (n / 10 > 0)
            bytes << QString::number(48 + n / 10);
        bytes << QString::number(48 + n % 10);
        return bytes.join(' ');
    };
    return QString("112 | %1 13 | %2 13 |").arg(digits(property), digits(value));
}

QRect thumbRect(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}

} // namespace

void TestSliders::everyRow_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("captionLabel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("valueLabel");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("startCaption");
    // What one arrow click toward each end sends and shows; -1: the slider is at that end.
    QTest::addColumn<int>("leftValue");
    QTest::addColumn<QString>("leftCaption");
    QTest::addColumn<int>("rightValue");
    QTest::addColumn<QString>("rightCaption");

    // clang-format off
    QTest::newRow("Vol") << "HScroll17" << "Label3" << "Vol" << "Label4" << 0 << "63 dB" << 62 << " 62 dB" << -1 << "";
    QTest::newRow("FM Deemphasis") << "HScroll1" << "Label131" << "Deemphasis" << "Label11" << 1 << "2" << 1 << " 1" << -1 << "";
    QTest::newRow("FM Stereo") << "HScroll2" << "Label32" << "Stereo" << "Label12" << 2 << "49 dBuV" << 48 << " 48 dBuV" << 50 << " 50 dBuV";
    QTest::newRow("FM Mono") << "HScroll3" << "Labe33" << "Mono" << "Label13" << 3 << "30 dBuV" << 29 << " 29 dBuV" << 31 << " 31 dBuV";
    QTest::newRow("FM Mute Rate") << "HScroll4" << "Label34" << "Mute Rate" << "Label14" << 4 << "64 dB/s" << 63 << " 63 dB/s" << 65 << " 65 dB/s";
    QTest::newRow("FM Mute Max") << "HScroll5" << "Label35" << "Mute Max" << "Label15" << 5 << "16 dB" << 15 << " 15 dB" << 17 << " 17 dB";
    QTest::newRow("FM Mute SNR") << "HScroll6" << "Label36" << "Mute SNR" << "Label16" << 6 << "4 dB" << 3 << " 3 dB" << 5 << " 5 dB";
    QTest::newRow("FM Seek SNR") << "HScroll7" << "Label37" << "Seek SNR" << "Label17" << 7 << "3 dB" << 2 << " 2 dB" << 4 << " 4 dB";
    QTest::newRow("FM Seek RSSI") << "HScroll8" << "Label38" << "Seek RSSI" << "Label18" << 8 << "20 dBuV" << 19 << " 19 dBuV" << 21 << " 21 dBuV";
    QTest::newRow("AM Deemphasis") << "HScroll9" << "Labe39" << "Deemphasis" << "Label19" << 9 << "0" << -1 << "" << 1 << " 1";
    QTest::newRow("AM Filter") << "HScroll10" << "Label40" << "Filter" << "Labe20" << 10 << "2 kHz" << 4 << "1 kHz" << 2 << "3 kHz";
    QTest::newRow("AM Mute Rate") << "HScroll11" << "Label141" << "Mute Rate" << "Label21" << 11 << "64 dB/s" << 63 << " 63 dB/s" << 65 << " 65 dB/s";
    QTest::newRow("AM Mute Slope") << "HScroll12" << "Label142" << "Mute Slope" << "Label22" << 12 << "2 dB/dB" << 1 << " 1 dB/dB" << 3 << " 3 dB/dB";
    QTest::newRow("AM Mute Max") << "HScroll13" << "Labe43" << "Mute Max" << "Labe23" << 13 << "16 dB" << 15 << " 15 dB" << 17 << " 17 dB";
    QTest::newRow("AM Mute SNR") << "HScroll14" << "Label44" << "Mute SNR" << "Label24" << 14 << "5 dB" << 4 << " 4 dB" << 6 << " 6 dB";
    QTest::newRow("AM Seek SNR") << "HScroll15" << "Label45" << "Seek SNR" << "Label25" << 15 << "5 dB" << 4 << " 4 dB" << 6 << " 6 dB";
    QTest::newRow("AM Seek RSSI") << "HScroll16" << "Labe46" << "Seek RSSI" << "Label26" << 16 << "25 dBuV" << 24 << " 24 dBuV" << 26 << " 26 dBuV";
    // clang-format on
}

void TestSliders::everyRow()
{
    QFETCH(QString, slider);
    QFETCH(QString, captionLabel);
    QFETCH(QString, caption);
    QFETCH(QString, valueLabel);
    QFETCH(int, property);
    QFETCH(QString, startCaption);
    QFETCH(int, leftValue);
    QFETCH(QString, leftCaption);
    QFETCH(int, rightValue);
    QFETCH(QString, rightCaption);

    for (End end : {End::Left, End::Right}) {
        PanelFixture panel;
        panel.start();
        auto *bar = panel.find<QScrollBar>(slider);
        auto *label = panel.find<QLabel>(valueLabel);
        QVERIFY(bar && label && bar->isEnabled());
        QCOMPARE(panel.find<QLabel>(captionLabel)->text(), caption);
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
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("valueLabel");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expectedStream");
    QTest::addColumn<QString>("expectedCaption");
    QTest::newRow("Filter right end")
        << "HScroll10"
        << "Labe20" << int(Qt::Key_End) << propertyStream(10, 0) << "6 kHz";
    QTest::newRow("Filter left end")
        << "HScroll10"
        << "Labe20" << int(Qt::Key_Home) << propertyStream(10, 4) << "1 kHz";
    QTest::newRow("FM Deemphasis to 0")
        << "HScroll1"
        << "Label11" << int(Qt::Key_Home) << propertyStream(1, 0) << " 0";
    QTest::newRow("FM Mute Rate at 100")
        << "HScroll4"
        << "Label14" << int(Qt::Key_End) << "112 | 52 13 | 58 48 13 |"
        << " 100 dB/s";
    QTest::newRow("AM Mute Rate at 100")
        << "HScroll11"
        << "Label21" << int(Qt::Key_End) << "112 | 49 49 13 | 58 48 13 |"
        << " 100 dB/s";
    QTest::newRow("AM Mute Rate bottom")
        << "HScroll11"
        << "Label21" << int(Qt::Key_Home) << propertyStream(11, 4) << " 4 dB/s";
    QTest::newRow("AM Seek SNR bottom")
        << "HScroll15"
        << "Label25" << int(Qt::Key_Home) << propertyStream(15, 1) << " 1 dB";
    QTest::newRow("right arrow key on Filter")
        << "HScroll10"
        << "Labe20" << int(Qt::Key_Right) << propertyStream(10, 2) << "3 kHz";
    QTest::newRow("left arrow key on Filter")
        << "HScroll10"
        << "Labe20" << int(Qt::Key_Left) << propertyStream(10, 4) << "1 kHz";
    QTest::newRow("right arrow key on Stereo")
        << "HScroll2"
        << "Label12" << int(Qt::Key_Right) << propertyStream(2, 50) << " 50 dBuV";
    QTest::newRow("left arrow key on Stereo")
        << "HScroll2"
        << "Label12" << int(Qt::Key_Left) << propertyStream(2, 48) << " 48 dBuV";
}

void TestSliders::keysReachTheEnds()
{
    QFETCH(QString, slider);
    QFETCH(QString, valueLabel);
    QFETCH(int, key);
    QFETCH(QString, expectedStream);
    QFETCH(QString, expectedCaption);
    PanelFixture panel;
    panel.start();
    QTest::keyClick(panel.find<QScrollBar>(slider), Qt::Key(key));
    QCOMPARE(panel.serial.stream(), expectedStream);
    QCOMPARE(panel.find<QLabel>(valueLabel)->text(), expectedCaption);
}

void TestSliders::arrowAtTheEndSendsNothing_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("valueLabel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("end");
    QTest::newRow("Filter beyond 0") << "HScroll10"
                                     << "Labe20" << int(Qt::Key_End) << int(End::Right);
    QTest::newRow("Filter beyond 4") << "HScroll10"
                                     << "Labe20" << int(Qt::Key_Home) << int(End::Left);
    QTest::newRow("AM Mute Rate below 4") << "HScroll11"
                                          << "Label21" << int(Qt::Key_Home) << int(End::Left);
    QTest::newRow("AM Seek SNR below 1") << "HScroll15"
                                         << "Label25" << int(Qt::Key_Home) << int(End::Left);
    QTest::newRow("Mute Rate above 100") << "HScroll4"
                                         << "Label14" << int(Qt::Key_End) << int(End::Right);
}

void TestSliders::arrowAtTheEndSendsNothing()
{
    QFETCH(QString, slider);
    QFETCH(QString, valueLabel);
    QFETCH(int, key);
    QFETCH(int, end);
    PanelFixture panel;
    panel.start();
    auto *bar = panel.find<QScrollBar>(slider);
    QTest::keyClick(bar, Qt::Key(key));
    const QString caption = panel.find<QLabel>(valueLabel)->text();
    panel.serial.calls.clear();
    clickArrow(bar, End(end));
    QTest::keyClick(bar, Qt::Key(key));
    QVERIFY(panel.serial.calls.isEmpty());
    QCOMPARE(panel.find<QLabel>(valueLabel)->text(), caption);
}

void TestSliders::dragSendsOnlyTheFinalValue()
{
    PanelFixture panel;
    panel.start();
    panel.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    auto *bar = panel.form->slider(0);
    const QPoint grab = thumbRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    for (int dx = 5; dx <= 150; dx += 5)
        QTest::mouseMove(bar, grab - QPoint(dx, 0));
    QVERIFY(panel.serial.calls.isEmpty());
    const int dragged = 63 - bar->sliderPosition();
    QVERIFY2(dragged > 5, "the drag moved the thumb across several positions");
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab - QPoint(150, 0));
    QCOMPARE(panel.serial.stream(), propertyStream(0, bar->value()));
    QCOMPARE(bar->value(), 63 - dragged);
    QCOMPARE(panel.form->valueLabel(0)->text(), QString(" %1 dB").arg(bar->value()));
}

void TestSliders::labelChangesOnlyAfterTheExchange()
{
    PanelFixture panel;
    panel.start();
    auto *label = panel.form->valueLabel(4);
    QStringList seenDuringExchange;
    panel.serial.onReadString = [&] { seenDuringExchange << label->text(); };
    clickArrow(panel.form->slider(4), End::Right);
    QCOMPARE(seenDuringExchange, QStringList(3, "64 dB/s"));
    QCOMPARE(label->text(), " 65 dB/s");
}

QTEST_MAIN(TestSliders)
#include "test_sliders.moc"
