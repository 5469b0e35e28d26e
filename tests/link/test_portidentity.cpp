/*
 * Checks the two halves of finding a lost port again. PortIdentity::ofDeviceIn reads a tree of
 * devices built in a temporary folder, and must tell a USB adapter from a port without USB data.
 * GonePortSearch is given the port as it was and a StandInSystem in place of the real one, which
 * answers from a plain list and counts the questions. The tables vary name, kind, serial number
 * and socket one against another, and the last test adds a device between looks to see what the
 * search asks again.
 */
#include "goneportsearch.h"
#include "platformcode.h"
#include "portidentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What identifies a port, read from its own entry in the system's tree of devices, and how a
// port that has gone is found again: only the same adapter, never a device that merely has
// its name.
class TestPortIdentity : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyTheDevicesOwnEntry_data();
    void readsOnlyTheDevicesOwnEntry();
    void findsOnlyTheSameAdapter_data();
    void findsOnlyTheSameAdapter();
    void laterLooksIdentifyOnlyNewDevices();
};

Q_DECLARE_METATYPE(SystemPort)

namespace {

constexpr quint16 Ftdi = 0x0403;
constexpr quint16 Ft232 = 0x6001;

// Ports made without a place share the socket 1-1.2:1.0, so a row that moves the adapter has to
// pass another one.
SystemPort usb(const QString &device, const QString &serial, const QString &place = "1-1.2:1.0")
{
    SystemPort port{device, Ftdi, Ft232, serial};
    port.name = QFileInfo(device).fileName();
    port.physicalPath = place;
    return port;
}

// Vendor, product, serial number and place stay unset, which leaves the name as all there is to
// compare.
SystemPort notUsb(const QString &device)
{
    SystemPort port{device};
    port.name = QFileInfo(device).fileName();
    return port;
}

// The system as a list of its ports; counts the devices it was asked about.
struct StandInSystem
{
    QList<SystemPort> ports;
    QString stableFolder = {};
    int identified = 0;

    // Both functions hold a pointer to this object, so it must outlive the search and must not be
    // moved. In return, a port added to the list later is seen by the next look.
    PortSystem system()
    {
        return {[this](const QString &device) {
                    ++identified;
                    const QString wanted = PortIdentity::resolved(device);
                    // The loop copies each port because the answer carries the name that was asked
                    // for, which may be a link, while the list keeps its own.
                    for (SystemPort port : ports) {
                        if (port.device == wanted) {
                            port.device = device;
                            return port;
                        }
                    }
                    // A device that is not on the list still gets an answer, one without USB data,
                    // and has been counted as well.
                    return notUsb(device);
                },
                [this] {
                    QStringList devices;
                    for (const SystemPort &port : ports)
                        devices << port.device;
                    return devices;
                },
                stableFolder};
    }
};

// The line end is added because the kernel's files have one too; the reader must strip it for the
// comparisons to hold.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(text + '\n') > 0;
}

} // namespace

void TestPortIdentity::readsOnlyTheDevicesOwnEntry_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("isUsb");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("place");
    // The place is expected relative to the tree's devices folder and reaches down to the
    // interface, such as 1-1.2:1.0, not just to the USB device.
    const QString usbDevice = "pci0000:00/0000:00:14.0/usb1/1-1/1-1.2";
    QTest::newRow("USB serial adapter")
        << "/dev/ttyUSB0" << true << "A50285BI" << usbDevice + "/1-1.2:1.0";
    QTest::newRow("USB modem, no serial number")
        << "/dev/ttyACM0" << true << "" << usbDevice + "/1-1.2:1.2";
    QTest::newRow("built-in port") << "/dev/ttyS0" << false << ""
                                   << "";
    // No entry is made for this one, whereas ttyS0 has an entry that leads to a device with no USB
    // files. Both must come out the same.
    QTest::newRow("pseudo-terminal") << "/dev/pts/3" << false << ""
                                     << "";
}

void TestPortIdentity::readsOnlyTheDevicesOwnEntry()
{
    SKIP_WITHOUT_LINUX_CODE("reading a port from the tree of devices");
    QFETCH(QString, device);
    QFETCH(bool, isUsb);
    QFETCH(QString, serial);
    QFETCH(QString, place);
    // A tree as Linux makes it: the USB device's files, its interfaces below it, the
    // terminals' entries linking to their devices.
    QTemporaryDir sys;
    const QString usbDevice = sys.filePath("devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2");
    QVERIFY(writeFile(usbDevice + "/idVendor", "0403"));
    QVERIFY(writeFile(usbDevice + "/idProduct", "6001"));
    QVERIFY(writeFile(usbDevice + "/product", "FT232R USB UART"));
    const QString acmDevice = sys.filePath("devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2");
    // The links end at different depths: ttyUSB0 points to a folder below its interface, ttyACM0
    // to the interface itself. The files with the USB numbers are therefore two levels up for the
    // first and one level up for the second.
    const QList<std::pair<QString, QString>> entries{
        {"ttyUSB0", usbDevice + "/1-1.2:1.0/ttyUSB0"},
        {"ttyACM0", acmDevice + "/1-1.2:1.2"},
        {"ttyS0", sys.filePath("devices/platform/serial8250")},
    };
    for (const auto &[name, target] : entries) {
        // The target is made first so that the link leads to an existing folder.
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(sys.filePath("class/tty/" + name)));
        QVERIFY(QFile::link(target, sys.filePath("class/tty/" + name + "/device")));
    }
    // The serial number belongs to the adapter; the modem has none.
    QVERIFY(writeFile(usbDevice + "/serial", "A50285BI"));
    if (device.contains("ACM"))
        QVERIFY(QFile::remove(usbDevice + "/serial"));

    const SystemPort port = PortIdentity::ofDeviceIn(sys.path(), device);
    QCOMPARE(port.device, device);
    QCOMPARE(port.isUsb(), isUsb);
    // The two numbers are optionals and may be dereferenced only for a USB port.
    if (isUsb) {
        QCOMPARE(*port.vendorId, Ftdi);
        QCOMPARE(*port.productId, Ft232);
        QCOMPARE(port.description, QString("FT232R USB UART"));
    }
    QCOMPARE(port.serialNumber, serial);
    QCOMPARE(port.physicalPath, place);
}

void TestPortIdentity::findsOnlyTheSameAdapter_data()
{
    QTest::addColumn<SystemPort>("was");
    QTest::addColumn<QList<SystemPort>>("now");
    QTest::addColumn<QString>("found"); // empty: not found

    const SystemPort ftdi = usb("/dev/ttyUSB0", "A1");
    const SystemPort plain = usb("/dev/ttyUSB0", "");
    QTest::newRow("same adapter, same name") << ftdi << QList{ftdi} << "/dev/ttyUSB0";
    QTest::newRow("same adapter, new name, another socket")
        << ftdi << QList{notUsb("/dev/ttyS0"), usb("/dev/ttyUSB1", "A1", "1-3:1.0")}
        << "/dev/ttyUSB1";
    QTest::newRow("same kind, other serial number under its name")
        << ftdi << QList{usb("/dev/ttyUSB0", "B2")} << "";
    // Serial number, name and socket all agree here; only the product differs, 0x6015 against
    // 0x6001, and that must be enough to refuse it.
    SystemPort otherKind = usb("/dev/ttyUSB0", "A1");
    otherKind.productId = 0x6015;
    QTest::newRow("other kind, same serial number") << ftdi << QList{otherKind} << "";
    QTest::newRow("not back") << ftdi << QList<SystemPort>{} << "";
    // Without a serial number the socket decides: the same one is accepted under a new name, and
    // another one is refused in the next row even under the old name.
    QTest::newRow("no serial number, same socket, new name")
        << plain << QList{usb("/dev/ttyUSB1", "")} << "/dev/ttyUSB1";
    QTest::newRow("no serial number, same name, another socket")
        << plain << QList{usb("/dev/ttyUSB0", "", "1-3:1.0")} << "";
    // A port that had no serial number cannot have gained one, so this is another adapter although
    // kind, name and socket match.
    QTest::newRow("no serial number, one with a serial number in its socket")
        << plain << QList{usb("/dev/ttyUSB0", "A1")} << "";
    // With no USB data to compare, even an identical entry is not taken for the port that went.
    QTest::newRow("pseudo-terminal, another under its name")
        << notUsb("/dev/pts/3") << QList{notUsb("/dev/pts/3")} << "";
    QTest::newRow("built-in port, back under its name")
        << notUsb("/dev/ttyS0") << QList{notUsb("/dev/ttyS0")} << "";
    QTest::newRow("built-in port, an adapter under its name")
        << notUsb("/dev/ttyS0") << QList{usb("/dev/ttyS0", "A1")} << "";
}

void TestPortIdentity::findsOnlyTheSameAdapter()
{
    QFETCH(SystemPort, was);
    QFETCH(QList<SystemPort>, now);
    QFETCH(QString, found);
    StandInSystem system{now};
    GonePortSearch search(was, system.system());
    // Not found becomes a null string, which compares equal to the empty one in the table.
    QCOMPARE(search.look().value_or(QString()), found);
    // A second look finds what the first did.
    QCOMPARE(search.look().value_or(QString()), found);
}

// Once a second while the port is gone: the first look identifies every terminal there is,
// the later ones only those that are new since, and the port's own name.
void TestPortIdentity::laterLooksIdentifyOnlyNewDevices()
{
    StandInSystem system;
    for (int n = 0; n < 60; ++n)
        system.ports << notUsb(QString("/dev/tty%1").arg(n));
    GonePortSearch search(usb("/dev/ttyUSB0", "A1"), system.system());
    QVERIFY(!search.look());
    // One question for each of tty0 to tty59; the lost port's own name is not listed and costs
    // none.
    QCOMPARE(system.identified, 60);
    system.identified = 0;
    QVERIFY(!search.look());
    QCOMPARE(system.identified, 0);

    system.ports << usb("/dev/ttyUSB3", "A1");
    QCOMPARE(search.look().value_or(QString()), QString("/dev/ttyUSB3"));
    // Counted since the reset above: the list now has 61 devices, and only ttyUSB3 is new.
    QCOMPARE(system.identified, 1);
}

QTEST_APPLESS_MAIN(TestPortIdentity)
#include "test_portidentity.moc"
