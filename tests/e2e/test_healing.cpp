#include "await.h"
#include "panelwindow.h"
#include "platformcode.h"
#include "properties.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "simstart.h"
#include "windowonport.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A port that has gone is opened again once it is back, by what identifies it: pseudo-
// terminals stand in for USB adapters, behind a stand-in for the system's list of ports. A
// pseudo-terminal as itself is never opened again.
class TestHealing : public QObject
{
    Q_OBJECT

private slots:
    void reopensOnlyTheSameAdapter_data();
    void reopensOnlyTheSameAdapter();
    void followsAStableName_data();
    void followsAStableName();
    void anotherProgramsTerminalIsNotTaken();
    void hangUpIsShownWithoutTheDrain();
};

namespace {

constexpr quint16 Vendor = 0x0403;
constexpr quint16 Product = 0x6001;
// The panel looks once a second; this gives it two looks and then some.
constexpr int LooksMs = 2600;

SystemPort adapter(const QString &device, const QString &serialNumber,
                   const QString &place = "1-1.2:1.0")
{
    SystemPort port{device, Vendor, Product, serialNumber};
    port.name = QFileInfo(device).fileName();
    port.physicalPath = place;
    return port;
}

// The window on the real library, whose system has the test's ports (and stable names in a
// folder of the test's) unless realSystem is given.
struct HealingFixture
{
    explicit HealingFixture(bool realSystem = false)
    {
        if (!realSystem)
            serial.setPortSystem(standIn());
        started = simStarted(first) && simStarted(second);
    }

    PortSystem standIn()
    {
        return {[this](const QString &device) {
                    for (SystemPort port : ports) {
                        if (port.device == PortIdentity::resolved(device)) {
                            port.device = device;
                            return port;
                        }
                    }
                    return SystemPort{device};
                },
                [this] {
                    QStringList devices;
                    for (const SystemPort &port : ports)
                        devices << port.device;
                    return devices;
                },
                stableFolder()};
    }
    QString stableFolder() const { return QDir(dir.path()).filePath("by-id"); }

    // The panel reads what identifies its port once back in the event loop.
    void openWindow(const QString &portName)
    {
        window = startWindow(serial, dir.path(), portName, messages);
        QCoreApplication::processEvents();
    }

    bool gone() const { return window->portBox()->toolTip().contains("Gone"); }

    // A slider change; true when the receiver got it.
    bool receives(SimReceiver &sim)
    {
        const int before = int(sim.receivedBytes().size());
        QTest::keyClick(window->slider(propertyNumber("volume")), Qt::Key_Left);
        return sim.waitForBytes(before + 6, 2000);
    }

    SimReceiver first;
    SimReceiver second;
    bool started = false;
    QList<SystemPort> ports;
    QTemporaryDir dir;
    SerialPortLibrary serial;
    std::unique_ptr<PanelWindow> window;
    QStringList messages;
};

} // namespace

void TestHealing::reopensOnlyTheSameAdapter_data()
{
    QTest::addColumn<QString>("serialNumberBack");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("same adapter under a new name") << "A1" << true;
    QTest::newRow("another adapter of the same kind") << "B2" << false;
}

// The adapter is unplugged and comes back as another device: the panel opens it again only
// when vendor, product and serial number are those of the adapter it had, and shows its
// new name in the port box.
void TestHealing::reopensOnlyTheSameAdapter()
{
    QFETCH(QString, serialNumberBack);
    QFETCH(bool, reopened);
    HealingFixture panel;
    QVERIFY(panel.started);
    panel.ports = {adapter(panel.first.slavePath(), "A1")};
    panel.openWindow(panel.first.slavePath());
    QVERIFY(panel.serial.isOpen());

    panel.first.vanish();
    panel.ports = {};
    AWAIT_VERIFY(panel.gone());
    panel.ports = {adapter(panel.second.slavePath(), serialNumberBack, "1-3:1.0")};

    if (reopened) {
        AWAIT_VERIFY_WITH_TIMEOUT(panel.serial.isOpen(), LooksMs);
        QCOMPARE(panel.window->portBox()->text(), panel.second.slavePath());
        QVERIFY(!panel.gone());
        QVERIFY(panel.receives(panel.second));
    } else {
        QTest::qWait(LooksMs);
        QVERIFY(!panel.serial.isOpen());
        QVERIFY(panel.gone());
        QCOMPARE(panel.window->portBox()->text(), panel.first.slavePath());
        QVERIFY(panel.second.receivedBytes().isEmpty());
    }
    QCOMPARE(panel.messages, QStringList());
}

void TestHealing::followsAStableName_data()
{
    QTest::addColumn<QString>("serialNumberBack");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("the name leads to the adapter again") << "A1" << true;
    QTest::newRow("the name leads to another adapter") << "B2" << false;
}

// Opened by its stable name (/dev/serial/by-id/...), the port is opened again by that name
// once it leads to the same adapter again, whichever device that now is.
void TestHealing::followsAStableName()
{
    QFETCH(QString, serialNumberBack);
    QFETCH(bool, reopened);
    HealingFixture panel;
    QVERIFY(panel.started);
    QVERIFY(QDir().mkpath(panel.stableFolder()));
    const QString link = QDir(panel.stableFolder()).filePath("usb-FTDI_FT232R_USB_UART_A1-if00");
    QVERIFY(QFile::link(panel.first.slavePath(), link));
    panel.ports = {adapter(panel.first.slavePath(), "A1")};
    panel.openWindow(link);
    QVERIFY(panel.serial.isOpen());

    panel.first.vanish();
    QVERIFY(QFile::remove(link));
    panel.ports = {};
    AWAIT_VERIFY(panel.gone());
    panel.ports = {adapter(panel.second.slavePath(), serialNumberBack)};
    QVERIFY(QFile::link(panel.second.slavePath(), link));

    if (reopened) {
        AWAIT_VERIFY_WITH_TIMEOUT(panel.serial.isOpen(), LooksMs);
        QCOMPARE(panel.window->portBox()->text(), link);
        QVERIFY(panel.receives(panel.second));
    } else {
        QTest::qWait(LooksMs);
        QVERIFY(!panel.serial.isOpen());
        QVERIFY(panel.gone());
        QVERIFY(panel.second.receivedBytes().isEmpty());
    }
    QCOMPARE(panel.messages, QStringList());
}

// The receiver's terminal ends, and another program's terminal turns up under the name the
// panel opened (here a link, as a program that offers its terminal under a fixed name makes
// it): the panel shows the port gone and sends nothing there, on the system's own answers.
void TestHealing::anotherProgramsTerminalIsNotTaken()
{
    HealingFixture panel(true);
    QVERIFY(panel.started);
    const QString link = QDir(panel.dir.path()).filePath("radio");
    QVERIFY(QFile::link(panel.first.slavePath(), link));
    panel.openWindow(link);
    QVERIFY(panel.serial.isOpen());

    panel.first.vanish();
    QVERIFY(QFile::remove(link));
    AWAIT_VERIFY(panel.gone());
    QVERIFY(QFile::link(panel.second.slavePath(), link));
    QTest::qWait(LooksMs);
    QVERIFY(!panel.serial.isOpen());
    QVERIFY(panel.gone());
    QVERIFY(panel.second.receivedBytes().isEmpty());
    QCOMPARE(panel.messages, QStringList());
}

// A port that hangs up between commands is shown gone as soon as the event loop hears of it,
// not only at the next drain tick: here there is none.
void TestHealing::hangUpIsShownWithoutTheDrain()
{
    SKIP_WITHOUT_LINUX_CODE("a watch for a hang-up alone");
    HealingFixture panel(true);
    QVERIFY(panel.started);
    panel.openWindow(panel.first.slavePath());
    QVERIFY(panel.serial.isOpen());
    panel.window->drainTimer()->stop();

    panel.first.vanish();
    AWAIT_VERIFY(panel.gone());
    QVERIFY(!panel.serial.isOpen());
    QCOMPARE(panel.messages, QStringList());
}

QTEST_MAIN(TestHealing)
#include "test_healing.moc"
