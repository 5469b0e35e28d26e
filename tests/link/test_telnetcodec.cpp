#include "telnetcodec.h"

#include <QTest>

Q_DECLARE_METATYPE(TelnetCodec::State)

// The telnet layer of a network port: what it says to the server, what it makes of the
// server's answers, and the data bytes that pass through it both ways.
class TestTelnetCodec : public QObject
{
    Q_OBJECT

private slots:
    void negotiates_data();
    void negotiates();
    void passesDataUnchanged_data();
    void passesDataUnchanged();
    void escapesTheByte255();
    void answersEachChangeOnce();
    void boundsASubnegotiation_data();
    void boundsASubnegotiation();
};

namespace {

enum : char {
    Iac = char(255),
    Will = char(251),
    Wont = char(252),
    Do = char(253),
    Dont = char(254),
    Sb = char(250),
    Se = char(240),
    Nop = char(241),
    ComPort = char(44),
    Echo = char(1),
    Sga = char(3),
    Binary = char(0),
};

QByteArray bytes(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

QByteArray cmd(char verb, char option)
{
    return bytes({Iac, verb, option});
}

QByteArray sub(const QByteArray &body)
{
    return bytes({Iac, Sb, ComPort}) + body + bytes({Iac, Se});
}

// What ser2net says on a new connection of a telnet(rfc2217) accepter.
const QByteArray ServerGreeting = cmd(Will, Sga) + cmd(Do, Sga) + cmd(Will, Echo) +
                                  cmd(Dont, Echo) + cmd(Do, Binary) + cmd(Will, Binary) +
                                  cmd(Do, ComPort);

// The settings 38400 8N1 without flow control, as the client asks for them.
const QByteArray AskedSettings = sub(QByteArray("\x01\x00\x00\x96\x00", 5)) + sub("\x02\x08") +
                                 sub("\x03\x01") + sub("\x04\x01") + sub("\x05\x01");

// The server's answers: each command number plus 100, the value as set.
QByteArray answers(const QByteArray &baud = QByteArray("\x00\x00\x96\x00", 4))
{
    return sub("e" + baud) + sub("f\x08") + sub("g\x01") + sub("h\x01") + sub("i\x01");
}

} // namespace

void TestTelnetCodec::negotiates_data()
{
    QTest::addColumn<QByteArray>("fromServer");
    QTest::addColumn<bool>("byteByByte");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("refusal");

    const int ready = int(TelnetCodec::State::Ready);
    const int refused = int(TelnetCodec::State::Refused);
    const int negotiating = int(TelnetCodec::State::Negotiating);
    QTest::newRow("ser2net") << ServerGreeting + sub("k\x00") + answers() << false << ready
                             << QByteArray();
    QTest::newRow("answers come one byte at a time")
        << ServerGreeting + answers() << true << ready << QByteArray();
    QTest::newRow("agreed, settings not answered yet")
        << ServerGreeting << false << negotiating << QByteArray();
    QTest::newRow("no serial-port control")
        << cmd(Do, Binary) + cmd(Will, Binary) + cmd(Dont, ComPort) << false << refused
        << QByteArray("serial-port control");
    QTest::newRow("no binary mode from the server")
        << cmd(Do, Binary) + cmd(Wont, Binary) + cmd(Do, ComPort) + answers() << false << refused
        << QByteArray("binary mode");
    QTest::newRow("no binary mode to the server")
        << cmd(Dont, Binary) + cmd(Will, Binary) + cmd(Do, ComPort) << false << refused
        << QByteArray("binary mode");
    QTest::newRow("speed left at 9600")
        << ServerGreeting + answers(QByteArray("\x00\x00\x25\x80", 4)) << false << refused
        << QByteArray("speed");
    QTest::newRow("a web server") << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << false
                                  << int(TelnetCodec::State::NotTelnet) << QByteArray();
}

// The client offers binary mode both ways and serial-port control, sends the line settings
// once the server has agreed to the control option, and is ready only when every setting
// has come back as asked.
void TestTelnetCodec::negotiates()
{
    QFETCH(QByteArray, fromServer);
    QFETCH(bool, byteByByte);
    QFETCH(int, state);
    QFETCH(QByteArray, refusal);
    TelnetCodec codec;
    const QByteArray first = codec.start({});
    QCOMPARE(first, cmd(Will, Binary) + cmd(Will, Sga) + cmd(Will, ComPort) + cmd(Do, Binary) +
                        cmd(Do, Sga));
    QByteArray replies;
    if (byteByByte) {
        for (const char byte : fromServer) {
            codec.feed(QByteArray(1, byte));
            replies += codec.takeReplies();
        }
    } else {
        codec.feed(fromServer);
        replies = codec.takeReplies();
    }

    QCOMPARE(int(codec.state()), state);
    QCOMPARE(codec.refusal(), refusal);
    QVERIFY(codec.takeData().isEmpty() || state == int(TelnetCodec::State::NotTelnet));
    if (fromServer.startsWith(ServerGreeting)) {
        // Echo is refused, everything else was offered already: the settings alone follow.
        QCOMPARE(replies, cmd(Dont, Echo) + AskedSettings);
    }
}

void TestTelnetCodec::passesDataUnchanged_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("carriage returns and line feeds as they come")
        << QList<QByteArray>{QByteArray("OK\r\r\n\n\r\0x", 9)} << QByteArray("OK\r\r\n\n\r\0x", 9);
    QTest::newRow("a doubled 255 is one data byte")
        << QList<QByteArray>{bytes({'A', Iac, Iac, 'B'})} << bytes({'A', Iac, 'B'});
    QTest::newRow("a doubled 255 split between reads")
        << QList<QByteArray>{bytes({'A', Iac}), bytes({Iac, 'B'})} << bytes({'A', Iac, 'B'});
    QTest::newRow("commands between data bytes")
        << QList<QByteArray>{QByteArray("O") + cmd(Nop, 0).left(2) + "K" + sub("k\x30") + "\r"}
        << QByteArray("OK\r");
    QTest::newRow("a notice split between reads, holding a 255")
        << QList<QByteArray>{QByteArray("a") + bytes({Iac, Sb, ComPort, 'j'}),
                             bytes({Iac, Iac, Iac}), bytes({Se, 'b'})}
        << QByteArray("ab");
}

// After the negotiation the receiver's bytes come through as it sent them: nothing the
// server says as telnet reaches a reply, and nothing of the reply is rewritten.
void TestTelnetCodec::passesDataUnchanged()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, data);
    TelnetCodec codec;
    codec.start({});
    codec.feed(ServerGreeting + answers());
    QCOMPARE(codec.state(), TelnetCodec::State::Ready);
    codec.takeReplies();

    QByteArray received;
    for (const QByteArray &chunk : chunks) {
        codec.feed(chunk);
        received += codec.takeData();
    }
    QCOMPARE(received, data);
    QCOMPARE(codec.state(), TelnetCodec::State::Ready);
}

void TestTelnetCodec::escapesTheByte255()
{
    QCOMPARE(TelnetCodec::escape(Iac), QByteArray(2, Iac));
    QCOMPARE(TelnetCodec::escape('\r'), QByteArray("\r"));
    QCOMPARE(TelnetCodec::escape('\0'), QByteArray(1, '\0'));
}

// A server that says again what was agreed gets no answer, so two ends never answer each
// other without end; an option the client does not perform is refused once per request.
void TestTelnetCodec::answersEachChangeOnce()
{
    TelnetCodec codec;
    codec.start({});
    codec.feed(ServerGreeting + answers());
    codec.takeReplies();

    codec.feed(cmd(Do, Binary) + cmd(Will, Binary) + cmd(Do, ComPort));
    QCOMPARE(codec.takeReplies(), QByteArray());
    codec.feed(cmd(Do, char(24)));
    QCOMPARE(codec.takeReplies(), cmd(Wont, char(24)));
    QCOMPARE(codec.state(), TelnetCodec::State::Ready);
}

QTEST_APPLESS_MAIN(TestTelnetCodec)
#include "test_telnetcodec.moc"

void TestTelnetCodec::boundsASubnegotiation_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<TelnetCodec::State>("state");
    QTest::newRow("a long signature")
        << int(TelnetCodec::SubnegotiationMost) << TelnetCodec::State::Ready;
    QTest::newRow("one byte more")
        << int(TelnetCodec::SubnegotiationMost) + 1 << TelnetCodec::State::Overrun;
    QTest::newRow("without end") << 64 * 1024 * 1024 << TelnetCodec::State::Overrun;
}

// A subnegotiation is kept up to its bound; past it the codec stops reading the server.
void TestTelnetCodec::boundsASubnegotiation()
{
    QFETCH(int, length);
    QFETCH(TelnetCodec::State, state);
    TelnetCodec codec;
    codec.start({});
    codec.feed(ServerGreeting + answers());
    QCOMPARE(codec.state(), TelnetCodec::State::Ready);

    // The option's number counts as the body's first byte.
    codec.feed(bytes({Iac, Sb, ComPort}));
    const QByteArray chunk(64 * 1024, 'x');
    for (int left = length - 1; left > 0; left -= int(chunk.size()))
        codec.feed(chunk.left(std::min<qsizetype>(left, chunk.size())));
    codec.feed(bytes({Iac, Se}) + "data");

    QCOMPARE(codec.state(), state);
    QCOMPARE(codec.takeData(), state == TelnetCodec::State::Ready ? QByteArray("data") : "");
}
