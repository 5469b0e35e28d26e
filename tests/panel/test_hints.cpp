#include "panelfixture.h"

#include <QLabel>

// What the window tells a user who has read nothing: a hint on every control a user can
// reach, hints that follow the port name typed.
class TestHints : public QObject
{
    Q_OBJECT

private slots:
    void everyControlHasAHint();
    void sliderHintsFollowTheirRange_data();
    void sliderHintsFollowTheirRange();
    void portHintsShowTheWholeName();
};

void TestHints::everyControlHasAHint()
{
    PanelFixture panel;
    panel.start();
    QStringList without;
    int controls = 0;
    for (QWidget *widget : panel.form->findChildren<QWidget *>()) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->parentWidget() == nullptr ||
            widget->objectName().isEmpty())
            continue;
        ++controls;
        if (widget->toolTip().isEmpty())
            without << widget->objectName() + ' ' + widget->property("index").toString();
    }
    // 80 slot boxes, 40 tune buttons, 2 "Memory", 17 sliders, the port box and "Open".
    QCOMPARE(controls, 80 + 40 + 2 + 17 + 2);
    QCOMPARE(without, QStringList());
}

void TestHints::sliderHintsFollowTheirRange_data()
{
    QTest::addColumn<int>("property");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("volume") << 0 << QStringList{"Vol", "0 dB (left)", "63 dB (right)"};
    QTest::newRow("FM Deemphasis") << 1 << QStringList{"FM Deemphasis", "0 (left)", "2 (right)"};
    QTest::newRow("AM filter, right to left")
        << 10 << QStringList{"AM Filter", "1 kHz (left)", "6 kHz (right)"};
    QTest::newRow("AM Seek SNR") << 15 << QStringList{"AM Seek SNR", "1 dB (left)", "15 dB"};
}

void TestHints::sliderHintsFollowTheirRange()
{
    QFETCH(int, property);
    QFETCH(QStringList, mentions);
    PanelFixture panel;
    const QString hint = panel.form->slider(property)->toolTip();
    for (const QString &mention : mentions)
        QVERIFY2(hint.contains(mention), qPrintable(hint + " lacks " + mention));
}

void TestHints::portHintsShowTheWholeName()
{
    PanelFixture panel;
    panel.start();
    const QString name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    panel.form->portBox()->setText(name);
    QVERIFY(panel.form->portBox()->toolTip().contains(name));
    QVERIFY(panel.form->openButton()->toolTip().contains(name));
    panel.form->portBox()->setText("ttyUSB1");
    QVERIFY(!panel.form->portBox()->toolTip().contains(name));
    QVERIFY(panel.form->openButton()->toolTip().contains("ttyUSB1"));
}

QTEST_MAIN(TestHints)
#include "test_hints.moc"
