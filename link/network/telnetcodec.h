#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>

// The telnet layer of a network serial port: the data bytes in and out (the byte 255 doubled
// on the way out, undoubled on the way in), the option negotiation (binary mode both ways,
// and the serial-port control option of RFC 2217), and the serial-port settings sent to the
// server and its answers. Commands and negotiation from the server never reach the data.
// Moves no bytes itself: the transport feeds it what came in and sends what it gives.
class TelnetCodec
{
public:
    // The far line as the client asks for it.
    struct LineSettings
    {
        quint32 baudRate = 38400;
        quint8 dataBits = 8;
        // RFC 2217 values: parity 1 none, 2 odd, 3 even, 4 mark, 5 space; stop bits 1 one,
        // 2 two, 3 one and a half; control 1 no flow control.
        quint8 parity = 1;
        quint8 stopBits = 1;
        quint8 flowControl = 1;
    };

    enum class State {
        // Still waiting for the server's agreement or its answers to the settings.
        Negotiating,
        // Binary mode both ways, serial-port control agreed, every setting answered as asked.
        Ready,
        // The server answered, but not as a telnet server does (text before any telnet
        // command, for example a web server's reply).
        NotTelnet,
        // The server refused binary mode or the serial-port control option, or answered a
        // setting with another value.
        Refused,
        // The server sent a subnegotiation longer than SubnegotiationMost, or one without
        // end: nothing more is read from it.
        Overrun,
    };

    // The longest subnegotiation kept: an answer of RFC 2217 takes six bytes, a server's
    // signature a line of text.
    static constexpr qsizetype SubnegotiationMost = 1024;

    static constexpr quint8 Iac = 255;
    static constexpr quint8 Binary = 0;
    static constexpr quint8 SuppressGoAhead = 3;
    static constexpr quint8 ComPortOption = 44;

    // What the client says first, on a connection just made.
    QByteArray start(const LineSettings &settings);
    // Takes bytes from the server. Data goes to takeData(), answers to takeReplies().
    void feed(const QByteArray &bytes);
    QByteArray takeData();
    QByteArray takeReplies();
    State state() const { return m_state; }
    // Which setting the server answered wrongly or which option it refused, for the message.
    QByteArray refusal() const { return m_refusal; }

    // A data byte as it goes on the wire.
    static QByteArray escape(char byte);

    // Asks the server for the far line's speed (RFC 2217's request with the value 0), which
    // every server of the option answers without changing anything: a question whose answer
    // tells that the path and the server are alive, and how long the way there and back takes.
    static QByteArray speedQuestion();
    // How many answers to the serial-port settings, questions included, came so far.
    quint64 settingAnswers() const { return m_settingAnswers; }

private:
    enum Command : quint8 {
        Se = 240,
        Sb = 250,
        Will = 251,
        Wont = 252,
        Do = 253,
        Dont = 254,
    };
    enum class Parse { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

    void command(quint8 verb, quint8 option);
    void keepInSubnegotiation(char byte);
    void subnegotiation(const QByteArray &body);
    void sendCommand(quint8 verb, quint8 option);
    void sendSettings();
    void settle();
    void refuse(const QByteArray &what);

    LineSettings m_settings;
    State m_state = State::Negotiating;
    Parse m_parse = Parse::Data;
    quint8 m_verb = 0;
    QByteArray m_subnegotiation;
    QByteArray m_data;
    QByteArray m_replies;
    QByteArray m_refusal;
    bool m_seenTelnet = false;
    quint64 m_settingAnswers = 0;
    bool m_settingsSent = false;
    // Options this side performs, and options the server performs, once agreed.
    QSet<quint8> m_ours;
    QSet<quint8> m_theirs;
    // Asked for and not yet answered.
    QSet<quint8> m_oursAsked;
    QSet<quint8> m_theirsAsked;
    // The settings sent, by command number, and the server's answers to them.
    QMap<quint8, QByteArray> m_asked;
    QMap<quint8, QByteArray> m_answered;
};
