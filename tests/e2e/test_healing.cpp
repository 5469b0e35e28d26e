#include "await.h"
#include "panelwindow.h"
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
// terminals stand in for USB adapters, behind a stand-in for the system's list of ports.
class TestHealing : public QObject
{
    Q_OBJECT

private slots:
    void reopensOnlyTheSameAdapter_data();
    void reopensOnlyTheSameAdapter();
    void adapterWithoutSerialNumberOnlyUnderItsName();
};

namespace {

constexpr quint16 Vendor = 0x0403;
constexpr quint16 Product = 0x6001;
// The panel looks once a second; this gives it two looks and then some.
constexpr int LooksMs = 2600;

// The window on the real library, whose list of the system's ports is the test's.
struct HealingFixture
{
    HealingFixture()
    {
        serial.setPortList([this] { return ports; });
        started = simStarted(first) && simStarted(second);
    }

    void openWindow(const QString &portName)
    {
        form = startWindow(serial, dir.path(), portName, messages);
    }

    bool gone() const { return form->portBox()->toolTip().contains("Gone"); }

    // A slider change; true when the receiver got it.
    bool receives(SimReceiver &sim)
    {
        const int before = int(sim.receivedBytes().size());
        QTest::keyClick(form->slider(0), Qt::Key_Left);
        return sim.waitForBytes(before + 6, 2000);
    }

    SimReceiver first;
    SimReceiver second;
    bool started = false;
    QList<SystemPort> ports;
    QTemporaryDir dir;
    SerialPortLibrary serial;
    std::unique_ptr<PanelWindow> form;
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
    panel.ports = {{panel.first.slavePath(), Vendor, Product, "A1"}};
    panel.openWindow(panel.first.slavePath());
    QVERIFY(panel.serial.isOpen());

    panel.first.vanish();
    panel.ports = {};
    AWAIT_VERIFY(panel.gone());
    panel.ports = {{panel.second.slavePath(), Vendor, Product, serialNumberBack}};

    if (reopened) {
        AWAIT_VERIFY_WITH_TIMEOUT(panel.serial.isOpen(), LooksMs);
        QCOMPARE(panel.form->portBox()->text(), panel.second.slavePath());
        QVERIFY(!panel.gone());
        QVERIFY(panel.receives(panel.second));
    } else {
        QTest::qWait(LooksMs);
        QVERIFY(!panel.serial.isOpen());
        QVERIFY(panel.gone());
        QCOMPARE(panel.form->portBox()->text(), panel.first.slavePath());
        QVERIFY(panel.second.receivedBytes().isEmpty());
    }
    QCOMPARE(panel.messages, QStringList());
}

// An adapter without a serial number cannot be told from another of its kind: it is opened
// again only under the name the user gave it (here a link, as udev makes them), not under a
// new device name.
void TestHealing::adapterWithoutSerialNumberOnlyUnderItsName()
{
    HealingFixture panel;
    QVERIFY(panel.started);
    const QString link = QDir(panel.dir.path()).filePath("radio");
    QVERIFY(QFile::link(panel.first.slavePath(), link));
    panel.ports = {{panel.first.slavePath(), Vendor, Product, ""}};
    panel.openWindow(link);
    QVERIFY(panel.serial.isOpen());

    panel.first.vanish();
    panel.ports = {{panel.second.slavePath(), Vendor, Product, ""}};
    AWAIT_VERIFY(panel.gone());
    QTest::qWait(LooksMs);
    QVERIFY(!panel.serial.isOpen());

    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(panel.second.slavePath(), link));
    AWAIT_VERIFY_WITH_TIMEOUT(panel.serial.isOpen(), LooksMs);
    QCOMPARE(panel.form->portBox()->text(), link);
    QVERIFY(panel.receives(panel.second));
    QCOMPARE(panel.messages, QStringList());
}

QTEST_MAIN(TestHealing)
#include "test_healing.moc"
