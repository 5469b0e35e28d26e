#include "await.h"
#include "desktopuser.h"
#include "properties.h"
#include "simfixture.h"
#include "slotgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

QPoint leftArrow(const QScrollBar *slider)
{
    return {4, slider->height() / 2};
}

QPoint rightArrow(const QScrollBar *slider)
{
    return {slider->width() - 4, slider->height() / 2};
}

constexpr char ClicksWaitOnADisplay[] =
    "clicks wait in the window system's queue only on a display: see the _xcb run";

// The window on a receiver that never answers, where clicks pile up behind each exchange.
struct SilentPanel : SimFixture
{
    SilentPanel() : SimFixture(silentReceiver()) {}
    static SimReceiver::Options silentReceiver()
    {
        SimReceiver::Options silent;
        silent.silent = true;
        return silent;
    }
    // Shown and active, so that the clicks reach it.
    bool shown() { return started && showActive(*window); }
};

void fillFm(PanelWindow &window, const QStringList &frequencies)
{
    for (int index = 0; index < frequencies.size(); ++index)
        window.slotGrid(Band::FM).frequencyBox(index)->setText(frequencies.at(index));
}

QByteArray fmCommand(int slot, const QByteArray &frequency)
{
    return "n" + QByteArray::number(slot) + "\r" + frequency + "\r";
}

QByteArray amCommand(int slot, const QByteArray &frequency, const QByteArray &name)
{
    return "m" + QByteArray::number(slot) + "\r" + frequency + "\r" + name + "\r";
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager sends when the user clicks a window's close box.
void clickCloseBox(QWidget *window)
{
    xcb_connection_t *connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atomNamed(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atomNamed(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace

// What the user types and clicks while a command holds the window: handled at the next point
// where input may run, in order, whichever event dispatcher runs the window; a close and
// Escape act ahead of the input that waits.
class TestQueuedInput : public QObject
{
    Q_OBJECT

private slots:
    void editTypedDuringAnFmRunGoesOutForItsSlot();
    void sliderClickDuringARunIsHandledAtTheNextEventRun();
    void stepsBehindASilentExchangeSendTheFirstAndTheLast();
    void closeKeyOvertakesQueuedClicks();
    void escapeEndsARunAfterTheSlotUnderWay_data();
    void escapeEndsARunAfterTheSlotUnderWay();
    void closeBoxWhileAMessageIsUpEndsTheProgram();
};

// Slot 1's command is on the line when the user clicks into slot 8 and types; a later slot's
// event run takes it, so slot 8 goes out with the new text.
void TestQueuedInput::editTypedDuringAnFmRunGoesOutForItsSlot()
{
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    QVERIFY(showActive(window));
    const QStringList frequencies{"98500", "98600", "98700", "98800",
                                  "98900", "99000", "99100", "99200"};
    fillFm(window, frequencies);
    QLineEdit *slotEight = window.slotGrid(Band::FM).frequencyBox(7);
    User user;
    if (onDisplay()) {
        user.act(moveToCentre(slotEight) +
                 QStringList{"click", "1", "key", "ctrl+a", "type", "--delay", "5", "99900"});
    } else {
        QTimer::singleShot(20, &window, [slotEight] {
            QTest::mouseClick(slotEight, Qt::LeftButton);
            QTest::keyClick(slotEight, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(slotEight, "99900");
        });
    }
    window.memoryButton(Band::FM)->click();
    user.finish();
    QCOMPARE(slotEight->text(), "99900");
    QByteArray expected;
    for (int slot = 1; slot <= 7; ++slot)
        expected += fmCommand(slot, frequencies.at(slot - 1).toLatin1());
    QCOMPARE(panel.sim.receivedBytes(), expected + fmCommand(8, "99900"));
}

// The click moves the slider at the run's next event run; its exchange waits for the run.
void TestQueuedInput::sliderClickDuringARunIsHandledAtTheNextEventRun()
{
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    QVERIFY(showActive(window));
    fillFm(window, {"98500", "98600", "98700", "98800", "98900", "99000"});
    QScrollBar *volume = window.slider(propertyNumber("volume"));
    QPushButton *memory = window.memoryButton(Band::FM);
    QList<bool> movedDuringRun;
    connect(volume, &QScrollBar::valueChanged, &window,
            [&] { movedDuringRun << !memory->isEnabled(); });
    User user;
    if (onDisplay())
        user.act(moveTo(volume, leftArrow(volume)) + QStringList{"click", "1"});
    else
        QTimer::singleShot(20, &window, [volume] { QTest::keyClick(volume, Qt::Key_Left); });
    memory->click();
    user.finish();
    QCOMPARE(movedDuringRun, QList<bool>{true});
    AWAIT_COMPARE(window.valueLabel(propertyNumber("volume"))->text(), " 62 dB");
    QCOMPARE(panel.sim.receivedBytes(), fmCommand(1, "98500") + fmCommand(2, "98600") +
                                            fmCommand(3, "98700") + fmCommand(4, "98800") +
                                            fmCommand(5, "98900") + fmCommand(6, "99000") +
                                            propertyBytes("volume", "62"));
}

// Twenty clicks on a slider's arrow behind a silent receiver's exchange: the first step goes
// out, the steps that pile up behind it go out as one, the slider's final value.
void TestQueuedInput::stepsBehindASilentExchangeSendTheFirstAndTheLast()
{
    if (!onDisplay())
        QSKIP(ClicksWaitOnADisplay);
    SilentPanel panel;
    QVERIFY(panel.shown());
    PanelWindow &window = *panel.window;
    QScrollBar *stereo = window.slider(propertyNumber("fm.stereo"));
    User user;
    user.act(moveTo(stereo, rightArrow(stereo)) +
             QStringList{"click", "--repeat", "20", "--delay", "5", "1"});
    user.finish();
    // One exchange of a silent receiver is three read time-outs: twenty of them would take
    // eighteen seconds, one per step, and the label would show the steps one by one.
    AWAIT_VERIFY_WITH_TIMEOUT(panel.sim.receivedBytes().count('p') == 2 &&
                                  window.valueLabel(propertyNumber("fm.stereo"))->text() ==
                                      QString(" %1 dBuV").arg(stereo->value()),
                              8000);
    // Nothing more follows.
    QTest::qWait(3 * SerialLibrary::ReadTimeoutMs + 300);
    const int last = stereo->value();
    QVERIFY2(last > 51, qPrintable(QString::number(last)));
    QCOMPARE(panel.sim.receivedBytes(), propertyBytes("fm.stereo", "50") +
                                            propertyBytes("fm.stereo", QByteArray::number(last)));
    QCOMPARE(window.valueLabel(propertyNumber("fm.stereo"))->text(), QString(" %1 dBuV").arg(last));
}

// Forty clicks on an arrow with a silent receiver, then Ctrl+Q: the window goes once the
// exchange under way is over, not after forty of them, and the lists are saved.
void TestQueuedInput::closeKeyOvertakesQueuedClicks()
{
    if (!onDisplay())
        QSKIP(ClicksWaitOnADisplay);
    SilentPanel panel;
    QVERIFY(panel.shown());
    PanelWindow &window = *panel.window;
    window.slotGrid(Band::AM).nameBox(0)->setText("kept");
    QScrollBar *mono = window.slider(propertyNumber("fm.mono"));
    User user;
    QElapsedTimer clock;
    clock.start();
    user.act(moveTo(mono, rightArrow(mono)) +
             QStringList{"click", "--repeat", "40", "--delay", "5", "1", "key", "ctrl+q"});
    AWAIT_VERIFY_WITH_TIMEOUT(window.isShutDown(), 6000);
    const qint64 tookMs = clock.elapsed();
    user.finish();
    qInfo("closed %lld ms after the first click", tookMs);
    QVERIFY(!window.isVisible());
    // The first exchange and, at most, the one the clicks before the key merged into.
    QVERIFY2(panel.sim.receivedBytes().count('p') <= 2, panel.sim.receivedBytes().constData());
    QVERIFY2(tookMs < 4 * 3 * SerialLibrary::ReadTimeoutMs, qPrintable(QString::number(tookMs)));
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().contains("\r\nkept\r\n"));
    QVERIFY(QFile::exists(panel.path("COM.ini")));
}

void TestQueuedInput::escapeEndsARunAfterTheSlotUnderWay_data()
{
    QTest::addColumn<bool>("fm");
    QTest::newRow("FM run") << true;
    QTest::newRow("AM run, which lets no events run") << false;
}

// Escape pressed while slot 1's command is on the line: slot 1 goes out whole, the run
// writes nothing more, the window says nothing (the user asked for it), and the title and
// the button are back as before.
void TestQueuedInput::escapeEndsARunAfterTheSlotUnderWay()
{
    QFETCH(bool, fm);
    if (!fm && !onDisplay())
        QSKIP("an AM run takes no input before its end but on a display: see the _xcb run");
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    QVERIFY(showActive(window));
    const Band band = fm ? Band::FM : Band::AM;
    for (int index = 0; index < 4; ++index) {
        window.slotGrid(band).frequencyBox(index)->setText(fm ? "98500" : "1000");
        window.slotGrid(band).nameBox(index)->setText("Rx");
    }
    // The slot under way when the key came, by the command letters sent: the run ends after it.
    const char letter = fm ? 'n' : 'm';
    int slotUnderWay = 0;
    for (QShortcut *shortcut : window.findChildren<QShortcut *>()) {
        if (shortcut->keys().contains(QKeySequence(Qt::Key_Escape)))
            connect(shortcut, &QShortcut::activated, &window,
                    [&] { slotUnderWay = int(panel.sim.receivedBytes().count(letter)); });
    }
    User user;
    if (onDisplay()) {
        user.act({"sleep", "0.1", "key", "Escape"});
    } else {
        // At slot 1's event run, right after the receiver's reply to the letter.
        panel.serial.afterReply = [&] {
            panel.serial.afterReply = {};
            QTimer::singleShot(
                0, &window, [&window] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); });
        };
    }
    window.memoryButton(band)->click();
    user.finish();
    QVERIFY2(slotUnderWay >= 1 && slotUnderWay < 4, qPrintable(QString::number(slotUnderWay)));
    QByteArray whole;
    for (int slot = 1; slot <= slotUnderWay; ++slot)
        whole += fm ? fmCommand(slot, "98500") : amCommand(slot, "1000", "Rx");
    QCOMPARE(panel.sim.receivedBytes(), whole);
    QVERIFY(panel.messages.isEmpty());
    QVERIFY(window.memoryButton(band)->isEnabled());
    QCOMPARE(window.windowTitle(), "Kelvane Trelmo-Radio");
    QVERIFY(panel.serial.isOpen());
    // The next run writes every slot again.
    window.memoryButton(band)->click();
    QCOMPARE(panel.sim.receivedBytes().count(letter), slotUnderWay + 4);
}

// "COM Interface Error" is up, modal, and the user clicks the window's close box: Qt passes
// the request to the box alone; the window still hears it, closes the box and itself, and
// saves both files.
void TestQueuedInput::closeBoxWhileAMessageIsUpEndsTheProgram()
{
    if (!onDisplay())
        QSKIP("the window manager's close request exists only on a display: see the _xcb run");
    SimFixture panel;
    QVERIFY(panel.started);
    PanelWindow &window = *panel.window;
    panel.window->onMessage = [&](const QString &text) {
        panel.messages << text;
        QMessageBox box(QMessageBox::NoIcon, "trelmo-radio", text, QMessageBox::Ok, &window);
        box.exec();
    };
    QVERIFY(showActive(window));
    window.slotGrid(Band::FM).frequencyBox(0)->setText("98500");
    window.portBox()->setText("/dev/no-such-receiver");
    QTimer::singleShot(200, &window, [&window] { clickCloseBox(&window); });
    // Should the close be forgotten, the box goes after a while so that the test ends.
    bool boxLeftUp = false;
    QTimer::singleShot(3000, &window, [&boxLeftUp] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxLeftUp = true;
            box->close();
        }
    });
    window.openButton()->click();
    QVERIFY(!boxLeftUp);
    QCOMPARE(panel.messages.size(), 1);
    QVERIFY(panel.messages.first().startsWith("COM Interface Error"));
    AWAIT_VERIFY(window.isShutDown());
    QVERIFY(!window.isVisible());
    QFile stations(panel.path("Trelmofreq.ini"));
    QVERIFY(stations.open(QIODevice::ReadOnly));
    QVERIFY(stations.readAll().startsWith("98500\r\n"));
    QFile port(panel.path("COM.ini"));
    QVERIFY(port.open(QIODevice::ReadOnly));
    QCOMPARE(port.readAll(), "/dev/no-such-receiver\r\n");
}

QTEST_MAIN(TestQueuedInput)
#include "test_queuedinput.moc"
