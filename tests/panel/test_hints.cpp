#include "panelfixture.h"
#include "receiverproperties.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    void portHintsSayWhatKindOfPort_data();
    void portHintsSayWhatKindOfPort();
    void portHintsShowMarkupAsTyped_data();
    void portHintsShowMarkupAsTyped();
    void hintsWrapAtAReadableWidth_data();
    void hintsWrapAtAReadableWidth();
    void portBoxShowsTroubleUntilAnsweredAgain_data();
    void portBoxShowsTroubleUntilAnsweredAgain();
};

namespace {

enum class Trouble { OpenFails, ReceiverSilent, AdapterPulled };

bool tinted(const PanelFixture &panel)
{
    return panel.window->portBox()->palette().color(QPalette::Base) !=
           panel.window->palette().color(QPalette::Base);
}

// The hint on the screen, a label of Qt's own.
const QLabel *shownHint()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            return qobject_cast<const QLabel *>(top);
    }
    return nullptr;
}

void stepVolume(PanelFixture &panel)
{
    QTest::keyClick(panel.window->slider(propertyNumber("volume")), Qt::Key_Left);
}

} // namespace

void TestHints::everyControlHasAHint()
{
    PanelFixture panel;
    panel.start();
    QStringList without;
    int controls = 0;
    for (QWidget *widget : panel.window->findChildren<QWidget *>()) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->parentWidget() == nullptr ||
            widget->objectName().isEmpty())
            continue;
        ++controls;
        if (widget->toolTip().isEmpty())
            without << widget->objectName() + ' ' + widget->property("index").toString();
    }
    // Two boxes a slot and its tune button in each band, "Memory" in each, a slider a
    // property, the port box and "Open".
    QCOMPARE(controls, 2 * (SlotCount * 3 + 1) + ReceiverProperties::Count + 2);
    QCOMPARE(without, QStringList());
}

void TestHints::sliderHintsFollowTheirRange_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("volume") << "volume" << QStringList{"Vol", "0 dB (left)", "63 dB (right)"};
    QTest::newRow("FM Deemphasis")
        << "fm.deemphasis" << QStringList{"FM Deemphasis", "0 (left)", "2 (right)"};
    QTest::newRow("AM filter, right to left")
        << "am.filter" << QStringList{"AM Filter", "1 kHz (left)", "6 kHz (right)"};
    QTest::newRow("AM Seek SNR") << "am.seek-snr"
                                 << QStringList{"AM Seek SNR", "1 dB (left)", "15 dB"};
}

void TestHints::sliderHintsFollowTheirRange()
{
    QFETCH(QString, name);
    const int property = propertyNumber(name);
    QFETCH(QStringList, mentions);
    PanelFixture panel;
    const QString hint = panel.window->slider(property)->toolTip();
    for (const QString &mention : mentions)
        QVERIFY2(hint.contains(mention), qPrintable(hint + " lacks " + mention));
}

void TestHints::portHintsSayWhatKindOfPort_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("USB adapter") << "ttyUSB0"
                                 << "Serial port";
    QTest::newRow("telnet") << "rfc2217://radio-pi:2000"
                            << "Network port";
    QTest::newRow("raw, upper case, TLS") << "SOCKET://[fe80::2%eth0]:2001?tls"
                                          << "Network port";
}

// The port box and the Open button name a port on another computer as a network port, and
// show its name from the start.
void TestHints::portHintsSayWhatKindOfPort()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    PanelFixture panel;
    panel.window->startUp(name);

    QVERIFY2(panel.window->portBox()->accessibleDescription().startsWith(kind + ": " + name),
             qPrintable(panel.window->portBox()->accessibleDescription()));
    QVERIFY2(panel.window->openButton()->toolTip().contains(kind.toLower()),
             qPrintable(panel.window->openButton()->toolTip()));
    QCOMPARE(panel.window->portBox()->cursorPosition(), 0);
}

void TestHints::portHintsShowTheWholeName()
{
    PanelFixture panel;
    panel.start();
    const QString name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    panel.window->portBox()->setText(name);
    QVERIFY(panel.window->portBox()->toolTip().contains(name));
    QVERIFY(panel.window->openButton()->toolTip().contains(name));
    panel.window->portBox()->setText("ttyUSB1");
    QVERIFY(!panel.window->portBox()->toolTip().contains(name));
    QVERIFY(panel.window->openButton()->toolTip().contains("ttyUSB1"));
}

void TestHints::portHintsShowMarkupAsTyped_data()
{
    QTest::addColumn<Handle>("control");
    QTest::newRow("port box") << Handles::portBox();
    QTest::newRow("Open button") << Handles::openButton();
}

// A port name typed, or read from COM.ini, that looks like markup is shown as it stands. As
// rich text, an image named after a FIFO would make the window block in opening the FIFO as
// soon as the hint came up, for good: writers on the FIFO, after a few seconds, let a failing
// test end.
void TestHints::portHintsShowMarkupAsTyped()
{
#ifdef Q_OS_UNIX
    QFETCH(Handle, control);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    std::atomic<bool> shown = false;
    std::atomic<bool> blocked = false;
    std::thread rescue([&] {
        for (int waited = 0; waited < 3000 && !shown; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocked = !shown;
        // Each open by the window waits for a writer; a writer that is there and gone ends
        // what the window reads.
        while (!shown) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    PanelFixture panel;
    panel.start();
    const QString name = "<img src=\"" + fifo + "\"><b>ttyUSB0</b> & more";
    panel.window->portBox()->setText(name);
    QWidget *widget = panel.widget(control);
    QToolTip::showText(widget->mapToGlobal(QPoint(2, 2)), widget->toolTip(), widget);
    shown = true;
    rescue.join();
    QVERIFY2(!blocked, "the hint opened the FIFO");
    const QLabel *label = shownHint();
    QVERIFY2(label, "no hint shown");
    QTextDocument shownText;
    if (label->textFormat() == Qt::PlainText ||
        (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        shownText.setPlainText(label->text());
    else
        shownText.setHtml(label->text());
    QVERIFY2(shownText.toPlainText().contains(name), qPrintable(shownText.toPlainText()));
    QToolTip::hideText();
#else
    QSKIP("FIFOs are a POSIX file");
#endif
}

void TestHints::hintsWrapAtAReadableWidth_data()
{
    QTest::addColumn<Handle>("control");
    QTest::addColumn<QString>("portName");
    QTest::newRow("Memory") << Handles::memoryButton(Band::FM) << "";
    QTest::newRow("a slot's frequency") << Handles::frequencyBox(Band::AM, 0) << "";
    QTest::newRow("a port name that looks like markup")
        << Handles::portBox() << "<b>ttyUSB0</b> & <i>more</i>";
}

// The hint under the mouse: no wider than the window, broken into lines, and reading as the
// plain hint does, every character of a typed name as typed.
void TestHints::hintsWrapAtAReadableWidth()
{
    QFETCH(Handle, control);
    QFETCH(QString, portName);
    PanelFixture panel;
    panel.start();
    if (!portName.isEmpty())
        panel.window->portBox()->setText(portName);
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get()));
    QWidget *widget = panel.widget(control);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    QTRY_VERIFY(shownHint());
    const QLabel *tip = shownHint();
    QVERIFY2(tip->width() <= panel.window->width(),
             qPrintable(QString("%1 px wide").arg(tip->width())));
    // What a screen reader reads as the description is the hint in plain text.
    const QString plain =
        QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
    QVERIFY(!plain.isEmpty());
    const int lines = plain.count('\n') + 1;
    QVERIFY2(tip->height() > (lines + 1) * tip->fontMetrics().height(),
             "the hint is broken into more lines than it has");
    QTextDocument shown;
    shown.setHtml(tip->text());
    QCOMPARE(shown.toPlainText(), plain);
    if (!portName.isEmpty())
        QVERIFY(plain.contains(portName));
    QToolTip::hideText();
}

void TestHints::portBoxShowsTroubleUntilAnsweredAgain_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the port does not open") << int(Trouble::OpenFails) << "Not open";
    QTest::newRow("the receiver is silent") << int(Trouble::ReceiverSilent) << "No reply";
    QTest::newRow("the adapter is pulled out") << int(Trouble::AdapterPulled) << "Gone";
}

void TestHints::portBoxShowsTroubleUntilAnsweredAgain()
{
    QFETCH(int, trouble);
    QFETCH(QString, reason);
    PanelFixture panel;
    if (Trouble(trouble) == Trouble::OpenFails)
        panel.serial.openResult = 0;
    panel.start();
    QLineEdit *box = panel.window->portBox();
    const int controls = panel.window->findChildren<QWidget *>().size();
    if (Trouble(trouble) == Trouble::OpenFails) {
        QVERIFY(tinted(panel));
    } else {
        QVERIFY(!tinted(panel));
        QVERIFY(!box->toolTip().contains(reason));
        stepVolume(panel);
        QVERIFY(!tinted(panel));
    }
    if (Trouble(trouble) == Trouble::ReceiverSilent) {
        panel.serial.answering = false;
        stepVolume(panel);
    }
    if (Trouble(trouble) == Trouble::AdapterPulled)
        panel.serial.open = false; // noticed by the next drain tick, without a command
    QTRY_VERIFY(tinted(panel));
    QVERIFY2(box->toolTip().contains(reason), qPrintable(box->toolTip()));
    // The value label still follows the slider, as it always does.
    stepVolume(panel);
    QCOMPARE(panel.window->valueLabel(propertyNumber("volume"))->text(),
             Trouble(trouble) == Trouble::OpenFails        ? " 62 dB"
             : Trouble(trouble) == Trouble::ReceiverSilent ? " 60 dB"
                                                           : " 61 dB");
    QVERIFY(tinted(panel));

    // Mended: the port opens again and the receiver answers.
    panel.serial.openResult = 1;
    panel.serial.answering = true;
    if (Trouble(trouble) != Trouble::ReceiverSilent)
        panel.window->openButton()->click();
    stepVolume(panel);
    QVERIFY(!tinted(panel));
    QVERIFY(!box->toolTip().contains(reason));
    QVERIFY(box->toolTip().contains(box->text()));
    // No new control shows the state.
    QCOMPARE(panel.window->findChildren<QWidget *>().size(), controls);
}

QTEST_MAIN(TestHints)
#include "test_hints.moc"
