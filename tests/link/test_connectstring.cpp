/*
 * Feeds whole connection strings to ConnectString::parse() and checks the fields of the result, or
 * that there is no result. Each test is a pair of slots: the one ending in _data fills a table,
 * and its partner runs once per row and fetches that row's columns by name, so both must agree on
 * column names and types. The device names expected on Windows differ from those elsewhere, and
 * two helpers supply the right one.
 */
#include "connectstring.h"

#include <QTest>

// How OPENCOM reads the port name and the line settings out of its connection string.
class TestConnectString : public QObject
{
    Q_OBJECT

private slots:
    void readsNameAndSettings_data();
    void readsNameAndSettings();
    void refusesMalformedStrings_data();
    void refusesMalformedStrings();
};

namespace {

// COM numbers start at 1 but ttyS numbers at 0, so off Windows COM12 is expected as /dev/ttyS11.
QString serialPort(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

// Off Windows a name without a path is expected under /dev/, so ttyUSB0 becomes /dev/ttyUSB0.
QString bareName(const QString &name)
{
#ifdef Q_OS_WIN
    return name;
#else
    return QStringLiteral("/dev/") + name;
#endif
}

} // namespace

// Lets the enum be a column type of the test table; it has to stand before the first use in
// addColumn().
Q_DECLARE_METATYPE(ConnectString::Parity)

void TestConnectString::readsNameAndSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baud");
    QTest::addColumn<ConnectString::Parity>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    const auto N = ConnectString::Parity::None;
    const int D8 = 8;
    const int S1 = 1;
    QTest::newRow("name ending in a colon")
        << QByteArray("COM1::38400,N,8,1") << serialPort(1) << 38400 << N << D8 << S1;
    QTest::newRow("name without a colon")
        << QByteArray("COM1:38400,N,8,1") << serialPort(1) << 38400 << N << D8 << S1;
    QTest::newRow("several colons end the name")
        << QByteArray("COM2:::38400,N,8,1") << serialPort(2) << 38400 << N << D8 << S1;
    QTest::newRow("lower-case com")
        << QByteArray("com3:38400,N,8,1") << serialPort(3) << 38400 << N << D8 << S1;
    QTest::newRow("two-digit port")
        << QByteArray("COM12:38400,N,8,1") << serialPort(12) << 38400 << N << D8 << S1;
    QTest::newRow("path") << QByteArray("/dev/ttyUSB0:38400,N,8,1")
                          << QStringLiteral("/dev/ttyUSB0") << 38400 << N << D8 << S1;
    // Only colons at the end of the name are dropped; the one between a and b stays.
    QTest::newRow("path holding a colon")
        << QByteArray("/dev/serial/by-id/usb-a:b::38400,N,8,1")
        << QStringLiteral("/dev/serial/by-id/usb-a:b") << 38400 << N << D8 << S1;
    // The line feed keeps this name from counting as COM1: com1 is expected as it stands, not as
    // ttyS0.
    QTest::newRow("COM name ending in a line feed")
        << QByteArray("com1\n:38400,N,8,1") << bareName("com1\n") << 38400 << N << D8 << S1;
    QTest::newRow("bare name") << QByteArray("ttyUSB0:38400,N,8,1") << bareName("ttyUSB0") << 38400
                               << N << D8 << S1;
    // Each setting differs from the rows above, so fixed defaults could not pass; the parity
    // letter is lower-case too.
    QTest::newRow("other settings") << QByteArray("COM1:9600,e,7,2") << serialPort(1) << 9600
                                    << ConnectString::Parity::Even << 7 << 2;
}

void TestConnectString::readsNameAndSettings()
{
    QFETCH(QByteArray, text);

    const std::optional<ConnectString> parsed = ConnectString::parse(text);

    // Leaves the test when nothing was parsed, as the lines below dereference the result.
    QVERIFY(parsed);
    QTEST(parsed->devicePath, "device");
    QTEST(int(parsed->baudRate), "baud");
    QTEST(parsed->parity, "parity");
    QTEST(parsed->dataBits, "dataBits");
    QTEST(parsed->stopBits, "stopBits");
}

void TestConnectString::refusesMalformedStrings_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty name") << QByteArray(":38400,N,8,1");
    QTest::newRow("name of colons only") << QByteArray("::38400,N,8,1");
    QTest::newRow("no colon at all") << QByteArray("COM1");
    QTest::newRow("settings without a name") << QByteArray("38400,N,8,1");
    QTest::newRow("empty string") << QByteArray();
    QTest::newRow("no settings") << QByteArray("COM1:");
    // After the last colon stands only COM1, one field instead of four.
    QTest::newRow("settings in front") << QByteArray("38400,N,8,1:COM1");
    QTest::newRow("too few fields") << QByteArray("COM1:38400,N,8");
    QTest::newRow("too many fields") << QByteArray("COM1:38400,N,8,1,1");
    QTest::newRow("baud not a number") << QByteArray("COM1:fast,N,8,1");
    QTest::newRow("baud zero") << QByteArray("COM1:0,N,8,1");
    // Eleven digits, more than a signed 32-bit integer can hold (2147483647).
    QTest::newRow("baud too large") << QByteArray("COM1:99999999999,N,8,1");
    QTest::newRow("unknown parity") << QByteArray("COM1:38400,X,8,1");
    QTest::newRow("nine data bits") << QByteArray("COM1:38400,N,9,1");
    QTest::newRow("three stop bits") << QByteArray("COM1:38400,N,8,3");
    QTest::newRow("blank inside") << QByteArray("COM1:38400, N,8,1");
    QTest::newRow("line feed after the settings") << QByteArray("v:9,m,7,2\n");
    // The length is given because QByteArray would otherwise stop at the NUL, leaving ttyS1
    // without a colon, which is refused for another reason. The count takes in the NUL: 20 bytes
    // here, 23 in the next row.
    QTest::newRow("a NUL in the name") << QByteArray("ttyS1\0/x:38400,N,8,1", 20);
    QTest::newRow("a NUL ending the name") << QByteArray("/dev/ttyS1\0:38400,N,8,1", 23);
}

void TestConnectString::refusesMalformedStrings()
{
    QFETCH(QByteArray, text);

    QVERIFY(!ConnectString::parse(text));
}

QTEST_GUILESS_MAIN(TestConnectString)
#include "test_connectstring.moc"
