/*
 * Checks PortIdentity::deviceToReopen against a table: each row gives a port as it was, the ports
 * listed now, and the device name expected back. The rows cannot know the path of a file made at
 * run time, so they write "here" for it, and the test puts the real path in before the call.
 */
#include "portidentity.h"

#include <QTemporaryFile>
#include <QTest>

// Which device a port that has gone is opened again under, from the system's list of ports.
class TestPortIdentity : public QObject
{
    Q_OBJECT

private slots:
    void findsThePortAgain_data();
    void findsThePortAgain();
};

Q_DECLARE_METATYPE(SystemPort)

namespace {

SystemPort usb(const QString &device, quint16 vendor, quint16 product, const QString &serial)
{
    return {device, vendor, product, serial};
}

SystemPort notUsb(const QString &device)
{
    // The value-initialised ids and serial number are what make this a port without a USB adapter.
    return {device, {}, {}, {}};
}

} // namespace

void TestPortIdentity::findsThePortAgain_data()
{
    QTest::addColumn<SystemPort>("was");
    QTest::addColumn<QList<SystemPort>>("now");
    QTest::addColumn<QString>("reopened"); // empty: not reopened; "here": the existing file

    const SystemPort ftdi = usb("/dev/ttyUSB0", 0x0403, 0x6001, "A1");
    // Differs from ftdi in the serial number alone, so the rows for the two show what its absence
    // changes: ftdi is followed to ttyUSB1, plain is not.
    const SystemPort plain = usb("/dev/ttyUSB0", 0x0403, 0x6001, "");
    QTest::newRow("same adapter, same name") << ftdi << QList{ftdi} << "/dev/ttyUSB0";
    QTest::newRow("same adapter, new name")
        << ftdi << QList{usb("/dev/ttyUSB1", 0x0403, 0x6001, "A1")} << "/dev/ttyUSB1";
    QTest::newRow("same kind, other serial number under its name")
        << ftdi << QList{usb("/dev/ttyUSB0", 0x0403, 0x6001, "B2")} << "";
    QTest::newRow("other kind, same serial number")
        << ftdi << QList{usb("/dev/ttyUSB0", 0x10c4, 0xea60, "A1")} << "";
    QTest::newRow("not back") << ftdi << QList<SystemPort>{} << "";
    QTest::newRow("no serial number, back under its name")
        << plain << QList{plain} << "/dev/ttyUSB0";
    QTest::newRow("no serial number, same kind under a new name")
        << plain << QList{usb("/dev/ttyUSB1", 0x0403, 0x6001, "")} << "";
    QTest::newRow("no serial number, other kind under its name")
        << plain << QList{usb("/dev/ttyUSB0", 0x10c4, 0xea60, "")} << "";
    QTest::newRow("no serial number, one with a serial number under its name")
        << plain << QList{ftdi} << "";
    QTest::newRow("no adapter, its device there")
        << notUsb("here") << QList<SystemPort>{} << "here";
    QTest::newRow("no adapter, its device missing")
        << notUsb("/dev/no-such-port") << QList<SystemPort>{} << "";
    // The file exists here just as in "no adapter, its device there"; the adapter listed under its
    // name is what turns the answer to none.
    QTest::newRow("no adapter, an adapter under its name now")
        << notUsb("here") << QList{usb("here", 0x0403, 0x6001, "A1")} << "";
}

void TestPortIdentity::findsThePortAgain()
{
    QFETCH(SystemPort, was);
    QFETCH(QList<SystemPort>, now);
    QFETCH(QString, reopened);
    QTemporaryFile device;
    QVERIFY(device.open());
    // Other names pass through unchanged, so /dev/no-such-port stays missing.
    const auto here = [&](QString name) { return name == "here" ? device.fileName() : name; };
    was.device = here(was.device);
    for (SystemPort &port : now)
        port.device = here(port.device);

    const std::optional<QString> found = PortIdentity::deviceToReopen(was, now);
    // No device found becomes an empty text, the form in which the rows say "not reopened".
    QCOMPARE(found.value_or(QString()), reopened.isEmpty() ? QString() : here(reopened));
}

QTEST_APPLESS_MAIN(TestPortIdentity)
#include "test_portidentity.moc"
