#include "farreceiver.h"
#include "hostileserver.h"
#include "openfailuretext.h"
#include "platformcode.h"
#include "properties.h"
#include "receiverprotocol.h"
#include "serialportlibrary.h"
#include "tcpconnect.h"
#include "testcertificates.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Network ports against servers that misbehave, of the tests' own (tests/support's
// hostileserver.py) or a real ser2net behind a proxy of the tests' own: what the open
// says, what a peer can make the panel hold, and a path that dies without a word.
class TestHostilePeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openFailuresSayWhy_data();
    void openFailuresSayWhy();
    void aPortInUseSaysSo();
    void floodAfterTheOpenDropsTheConnection_data();
    void floodAfterTheOpenDropsTheConnection();
    void caFileIsBounded_data();
    void caFileIsBounded();
    void frozenPathIsGoneWithinSeconds();
    void slowPathIsWaitedFor();
    void triesEveryAddress();
};

namespace {

QByteArray connectStringOf(const QString &name)
{
    return SerialLibrary::connectString(name).toUtf8();
}

QString failureText(const SerialPortLibrary &serial, const QString &name)
{
    std::optional<OpenFailure> failure = serial.lastOpenFailure();
    if (!failure)
        return QString();
    failure->portName = name;
    return OpenFailureText::text(*failure);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Looks at the port as the panel's drain does between commands, every 100 ms here, until
// it is gone or the time is up; gives how long it took, -1 when it stayed.
qint64 msUntilGone(SerialPortLibrary &serial, int withinMs)
{
    QElapsedTimer took;
    took.start();
    while (took.elapsed() < withinMs) {
        serial.INBUFFER();
        if (!serial.isOpen())
            return took.elapsed();
        QCoreApplication::sendPostedEvents();
        QTest::qSleep(100);
    }
    return -1;
}

// A listening socket on addressText:port (port 0: the system picks, and port tells) with
// room for backlog connections nobody takes; -1 when it cannot be made.
int listenOn(const char *addressText, int backlog, quint16 &port)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    const bool six = QByteArray(addressText).contains(':');
    if (six) {
        auto *address = reinterpret_cast<sockaddr_in6 *>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        inet_pton(AF_INET6, addressText, &address->sin6_addr);
        size = sizeof *address;
    } else {
        auto *address = reinterpret_cast<sockaddr_in *>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(port);
        inet_pton(AF_INET, addressText, &address->sin_addr);
        size = sizeof *address;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM, 0);
    const int on = 1;
    if (six)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), size) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(six ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return fd;
}

} // namespace

void TestHostilePeers::initTestCase()
{
    SKIP_WITHOUT_POSIX_CODE("network ports");
}

void TestHostilePeers::openFailuresSayWhy_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("options"); // after the port number
    QTest::addColumn<QString>("says");

    QTest::newRow("silent") << "silent"
                            << ""
                            << "said nothing within 5 seconds";
    QTest::newRow("closes at once") << "close"
                                    << ""
                                    << "closed the connection at once";
    QTest::newRow("ser2net's port in use") << "in-use"
                                           << ""
                                           << "in use by another client";
    QTest::newRow("a TLS port named plainly") << "tls-alert"
                                              << ""
                                              << "Add ?tls to the name";
    QTest::newRow("TLS that never answers") << "silent"
                                            << "?tls"
                                            << "did not answer the encrypted handshake";
    QTest::newRow("negotiation flood") << "flood"
                                       << ""
                                       << "more telnet negotiation";
    QTest::newRow("endless subnegotiation") << "endless-sub"
                                            << ""
                                            << "more telnet negotiation";
}

// Each misbehaving server gets its own cause and remedy, and none makes the panel hold more
// than a little memory while it tries.
void TestHostilePeers::openFailuresSayWhy()
{
    QFETCH(QString, mode);
    QFETCH(QString, options);
    QFETCH(QString, says);
    HostileServer server({mode});
    QVERIFY(server.port != 0);
    SerialPortLibrary serial;
    const qint64 before = residentKb();
    const QString name = server.name(QStringLiteral("rfc2217"), options);

    QCOMPARE(serial.OPENCOM(connectStringOf(name)), int16_t(0));

    const QString text = failureText(serial, name);
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(residentKb() - before < 20 * 1024,
             qPrintable(QString("%1 kB more").arg(residentKb() - before)));
}

// ser2net without kickolduser refuses a second client with "Port already in use"; the panel
// says that another client holds the port, not that the server is no telnet server.
void TestHostilePeers::aPortInUseSaysSo()
{
    FarReceiver far;
    QVERIFY(far.started);
    SerialPortLibrary first;
    SerialPortLibrary second;
    const QString name = far.ser2net.telnetName();
    QCOMPARE(first.OPENCOM(connectStringOf(name)), int16_t(1));

    QCOMPARE(second.OPENCOM(connectStringOf(name)), int16_t(0));

    const QString text = failureText(second, name);
    QVERIFY2(text.contains("in use by another client"), qPrintable(text));
    QVERIFY(first.isOpen());
}

void TestHostilePeers::floodAfterTheOpenDropsTheConnection_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("endless subnegotiation") << "late-flood";
    QTest::newRow("negotiation flood, nothing read") << "late-asking";
}

// A server that negotiates well and then opens a subnegotiation without end, or asks for
// options without end while it reads none of the answers: the connection is dropped within a
// few looks, and the memory stays as it was.
void TestHostilePeers::floodAfterTheOpenDropsTheConnection()
{
    QFETCH(QString, mode);
    HostileServer server({mode});
    QVERIFY(server.port != 0);
    SerialPortLibrary serial;
    QCOMPARE(serial.OPENCOM(connectStringOf(server.name())), int16_t(1));
    const qint64 before = residentKb();

    const qint64 gone = msUntilGone(serial, 8000);

    QVERIFY2(gone >= 0, "the connection stayed open");
    QVERIFY2(residentKb() - before < 20 * 1024,
             qPrintable(QString("%1 kB more").arg(residentKb() - before)));
}

void TestHostilePeers::caFileIsBounded_data()
{
    QTest::addColumn<QString>("file"); // "big": a sparse file of 3 GB, "%2 %3.pem"
    QTest::addColumn<QString>("says");
    QTest::newRow("3 GB") << "big"
                          << "is larger than 4 MB";
    QTest::newRow("a device without end") << "/dev/zero"
                                          << "could not be read";
}

// ?ca= naming a huge file or a device is refused at once, without reading it whole; the
// message names the file as given, also where its name holds what looks like a place marker.
void TestHostilePeers::caFileIsBounded()
{
    QFETCH(QString, file);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (file == "big") {
        file = dir.filePath(QStringLiteral("%2 %3.pem"));
        QFile huge(file);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    HostileServer server({QStringLiteral("silent")});
    QVERIFY(server.port != 0);
    SerialPortLibrary serial;
    const qint64 before = residentKb();
    QElapsedTimer took;
    took.start();
    const QString name = server.name(QStringLiteral("rfc2217"), "?ca=" + file);

    QCOMPARE(serial.OPENCOM(connectStringOf(name)), int16_t(0));

    QVERIFY2(took.elapsed() < 3000, qPrintable(QString("took %1 ms").arg(took.elapsed())));
    const QString text = failureText(serial, name);
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(text.contains('"' + file + '"'), qPrintable(text));
    QVERIFY2(residentKb() - before < 64 * 1024,
             qPrintable(QString("%1 kB more").arg(residentKb() - before)));
}

// The proxy between the panel and ser2net stops (as a pulled cable would, no close comes):
// the port counts as gone within seconds, not when the path comes back.
void TestHostilePeers::frozenPathIsGoneWithinSeconds()
{
    FarReceiver far;
    QVERIFY(far.started);
    HostileServer proxy({QStringLiteral("proxy"), QString::number(far.ser2net.telnetPort())});
    QVERIFY(proxy.port != 0);
    SerialPortLibrary serial;
    QCOMPARE(serial.OPENCOM(connectStringOf(proxy.name())), int16_t(1));
    QCOMPARE(msUntilGone(serial, 1500), qint64(-1));

    QCOMPARE(::kill(pid_t(proxy.process.processId()), SIGSTOP), 0);
    const qint64 gone = msUntilGone(serial, 10000);
    ::kill(pid_t(proxy.process.processId()), SIGCONT);

    QVERIFY2(gone >= 0, "still open 10 s after the path froze");
    QVERIFY2(gone <= 6000, qPrintable(QString("gone after %1 ms").arg(gone)));
}

// 160 ms each way (a mobile link): a slider change's three replies are each waited for long
// enough, where the receiver's 300 ms alone would have given up on every one.
void TestHostilePeers::slowPathIsWaitedFor()
{
    FarReceiver far;
    QVERIFY(far.started);
    HostileServer proxy({QStringLiteral("proxy"), QString::number(far.ser2net.telnetPort()),
                         QStringLiteral("160")});
    QVERIFY(proxy.port != 0);
    SerialPortLibrary serial;
    QCOMPARE(serial.OPENCOM(connectStringOf(proxy.name())), int16_t(1));
    serial.TIMEOUTS(SerialLibrary::ReadTimeoutMs);
    ReceiverProtocol protocol(serial);

    protocol.sendProperty(propertyNumber("volume"), 62);

    QCOMPARE(serial.replyCounts().timedOut, quint64(0));
    QCOMPARE(serial.replyCounts().answered, quint64(3));
}

// A name's first address takes no connection (a host that is off): the next one is tried
// within the open's time.
void TestHostilePeers::triesEveryAddress()
{
    quint16 port = 0;
    const int good = listenOn("127.0.0.1", 4, port);
    QVERIFY(good >= 0);
    quint16 samePort = port;
    const int silent = listenOn("::1", 0, samePort);
    if (silent < 0) {
        ::close(good);
        QSKIP("no IPv6 loopback here");
    }
    // Its one place in the queue taken: further connections get no answer.
    const int filler = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_port = htons(port);
    six.sin6_addr = in6addr_loopback;
    ::connect(filler, reinterpret_cast<sockaddr *>(&six), sizeof six);
    QTest::qWait(100);
    WaitPass waitPass;
    QElapsedTimer took;
    took.start();

    const TcpConnect::Connection connection = TcpConnect::to(
        {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))}, port,
        QDeadlineTimer(SerialLibrary::NetworkOpenTimeoutMs), waitPass);

    const TcpConnect::Result result = connection.result;
    if (connection.descriptor >= 0)
        ::close(int(connection.descriptor));
    ::close(filler);
    ::close(silent);
    ::close(good);
    QCOMPARE(result, TcpConnect::Result::Connected);
    QVERIFY2(took.elapsed() < SerialLibrary::NetworkOpenTimeoutMs,
             qPrintable(QString("took %1 ms").arg(took.elapsed())));
}

QTEST_MAIN(TestHostilePeers)
#include "test_hostilepeers.moc"
