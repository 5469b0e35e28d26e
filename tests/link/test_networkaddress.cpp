/*
 * Feeds tables of port names to the parser; Qt Test runs a slot once for each row of the _data
 * slot named after it. Good names arrive inside a whole connection string: ConnectString::parse
 * cuts off the line settings, and its devicePath goes on to NetworkAddress::parse, so both steps
 * must agree on where the name ends. Bad names go straight to NetworkAddress, which must refuse
 * them while still telling whether the scheme is one of its own.
 */
#include "connectstring.h"
#include "networkaddress.h"

#include <QTest>

// How a network port's name is read: scheme, host (a name, IPv4, or IPv6 in brackets), port
// and options, also when the line settings follow it in a connection string.
class TestNetworkAddress : public QObject
{
    Q_OBJECT

private slots:
    void readsNames_data();
    void readsNames();
    void refusesMalformedNames_data();
    void refusesMalformedNames();
};

using Protocol = NetworkAddress::Protocol;
// Qt Test keeps table cells by meta type, so the enumeration needs one to serve as a column.
Q_DECLARE_METATYPE(NetworkAddress::Protocol)

void TestNetworkAddress::readsNames_data()
{
    QTest::addColumn<QByteArray>("connectString");
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("caFile");

    QTest::newRow("telnet, IPv4") << QByteArray("rfc2217://127.0.0.1:2000:38400,N,8,1")
                                  << Protocol::Telnet << "127.0.0.1" << 2000 << false << "";
    // Of the two colons after 7000 the first still belongs to the name and the second starts the
    // settings.
    QTest::newRow("raw, host name, name ending in a colon")
        << QByteArray("socket://radio.local:7000::38400,N,8,1") << Protocol::Raw << "radio.local"
        << 7000 << false << "";
    QTest::newRow("IPv6 in brackets") << QByteArray("rfc2217://[::1]:2000:38400,N,8,1")
                                      << Protocol::Telnet << "::1" << 2000 << false << "";
    // 65535 is the highest port there is; 65536 is refused in the other table.
    QTest::newRow("full IPv6, upper-case scheme")
        << QByteArray("RFC2217://[fe80::1:2:3]:65535:38400,N,8,1") << Protocol::Telnet
        << "fe80::1:2:3" << 65535 << false << "";
    QTest::newRow("link-local IPv6 with its zone")
        << QByteArray("rfc2217://[fe80::2%eth0]:2000:38400,N,8,1") << Protocol::Telnet
        << "fe80::2%eth0" << 2000 << false << "";
    QTest::newRow("zone by number") << QByteArray("socket://[fe80::2%3]:2000:38400,N,8,1")
                                    << Protocol::Raw << "fe80::2%3" << 2000 << false << "";
    // The colon in ca:1.pem must not be taken for the start of the settings. Naming an authority
    // turns TLS on without the tls option.
    QTest::newRow("TLS with a certificate authority")
        << QByteArray("rfc2217://pi:3000?ca=/home/me/ca:1.pem:38400,N,8,1") << Protocol::Telnet
        << "pi" << 3000 << true << "/home/me/ca:1.pem";
    QTest::newRow("TLS, the system's authorities") << QByteArray("socket://pi:3000?tls:38400,N,8,1")
                                                   << Protocol::Raw << "pi" << 3000 << true << "";
}

void TestNetworkAddress::readsNames()
{
    QFETCH(QByteArray, connectString);
    QFETCH(Protocol, protocol);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(QString, caFile);

    const std::optional<ConnectString> parsed = ConnectString::parse(connectString);
    // QVERIFY leaves the slot when it fails, so the optional is not dereferenced empty.
    QVERIFY(parsed);
    QVERIFY(parsed->network);
    QCOMPARE(parsed->baudRate, 38400);
    const std::optional<NetworkAddress> address = NetworkAddress::parse(parsed->devicePath);
    QVERIFY(address);
    QCOMPARE(address->protocol, protocol);
    QCOMPARE(address->host, host);
    QCOMPARE(int(address->port), port);
    QCOMPARE(address->tls, tls);
    QCOMPARE(address->caFile, caFile);
}

void TestNetworkAddress::refusesMalformedNames_data()
{
    QTest::addColumn<QString>("name");
    // True where the scheme is known and only the rest is wrong; false where the name is no
    // network name at all.
    QTest::addColumn<bool>("networkName");

    QTest::newRow("no port") << "rfc2217://127.0.0.1" << true;
    QTest::newRow("port zero") << "rfc2217://127.0.0.1:0" << true;
    QTest::newRow("port too large") << "socket://127.0.0.1:65536" << true;
    // Without brackets nothing tells whether 2000 is the port or the last group of the address.
    QTest::newRow("IPv6 without brackets") << "rfc2217://::1:2000" << true;
    QTest::newRow("not an address in brackets") << "rfc2217://[pi]:2000" << true;
    QTest::newRow("no host") << "socket://:2000" << true;
    QTest::newRow("empty zone") << "rfc2217://[fe80::2%]:2000" << true;
    QTest::newRow("zone of a name") << "rfc2217://[pi%eth0]:2000" << true;
    QTest::newRow("unknown option") << "rfc2217://pi:2000?fast" << true;
    QTest::newRow("empty CA file") << "rfc2217://pi:2000?ca=" << true;
    QTest::newRow("host and port alone") << "127.0.0.1:2000" << false;
    QTest::newRow("other scheme") << "telnet://pi:2000" << false;
}

void TestNetworkAddress::refusesMalformedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, networkName);

    QCOMPARE(NetworkAddress::isNetworkName(name), networkName);
    QVERIFY(!NetworkAddress::parse(name));
}

QTEST_APPLESS_MAIN(TestNetworkAddress)
#include "test_networkaddress.moc"
