/*
 * Runs the client's half of a telnet negotiation as a state machine that touches no socket.
 * start() queues the opening offers and hands them out; feed() then walks the incoming bytes one
 * at a time, sorting them into data, option commands and subnegotiations. Agreement to the
 * serial-port option makes command() queue the line settings, and subnegotiation() collects the
 * answers. After a chunk, settle() compares answers with requests and decides whether the line is
 * ready. Replies only pile up in m_replies, so the caller has to fetch and send them after
 * feeding, or the negotiation stalls.
 */
#include "telnetcodec.h"

#include <QtEndian>

namespace {

// RFC 2217 commands, client to server; the server answers each with the number plus 100.
enum : quint8 {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
};
// An answer numbered 101 therefore belongs to SetBaudRate, 1.
constexpr quint8 ServerOffset = 100;

constexpr quint8 WantedOurs[] = {TelnetCodec::Binary, TelnetCodec::SuppressGoAhead,
                                 TelnetCodec::ComPortOption};
// The serial-port option is missing here because the client performs it: a server's own WILL for
// it is turned down with DONT.
constexpr quint8 WantedTheirs[] = {TelnetCodec::Binary, TelnetCodec::SuppressGoAhead};

template <size_t N> bool among(const quint8 (&options)[N], quint8 option)
{
    for (const quint8 wanted : options) {
        if (wanted == option)
            return true;
    }
    return false;
}

QByteArray settingName(quint8 command)
{
    switch (command) {
    case SetBaudRate:
        return "speed";
    case SetDataSize:
        return "data bits";
    case SetParity:
        return "parity";
    case SetStopSize:
        return "stop bits";
    case SetControl:
        return "flow control";
    }
    return "setting " + QByteArray::number(command);
}

} // namespace

// The cast matters where char is signed: the byte 255 would otherwise compare as -1 and go out
// undoubled.
QByteArray TelnetCodec::escape(char byte)
{
    return quint8(byte) == Iac ? QByteArray(2, char(Iac)) : QByteArray(1, byte);
}

QByteArray TelnetCodec::speedQuestion()
{
    QByteArray question;
    question += char(Iac);
    question += char(Sb);
    question += char(ComPortOption);
    question += char(SetBaudRate);
    // Four zero bytes never need doubling, so this request is built without escape().
    question += QByteArray(4, 0);
    question += char(Iac);
    question += char(Se);
    return question;
}

// The offers are noted as asked, so that the server's DO or DO NOT is taken as the answer to them
// and not as a new request. Nothing from an earlier connection is cleared here.
QByteArray TelnetCodec::start(const LineSettings &settings)
{
    m_settings = settings;
    for (const quint8 option : WantedOurs) {
        sendCommand(Will, option);
        m_oursAsked.insert(option);
    }
    for (const quint8 option : WantedTheirs) {
        sendCommand(Do, option);
        m_theirsAsked.insert(option);
    }
    return takeReplies();
}

void TelnetCodec::sendCommand(quint8 verb, quint8 option)
{
    m_replies += char(Iac);
    m_replies += char(verb);
    m_replies += char(option);
}

// Sent once the server has agreed to the serial-port control option, as RFC 2217 asks.
void TelnetCodec::sendSettings()
{
    // A server may repeat its DO for the option; the settings still go out once.
    if (m_settingsSent)
        return;
    m_settingsSent = true;
    QByteArray baud(4, 0);
    qToBigEndian(m_settings.baudRate, baud.data());
    m_asked = {{SetBaudRate, baud},
               {SetDataSize, QByteArray(1, char(m_settings.dataBits))},
               {SetParity, QByteArray(1, char(m_settings.parity))},
               {SetStopSize, QByteArray(1, char(m_settings.stopBits))},
               {SetControl, QByteArray(1, char(m_settings.flowControl))}};
    // Values can contain 255 and must be escaped: a speed of 65280 is 00 00 FF 00 and travels as
    // 00 00 FF FF 00. The command numbers themselves are small enough not to need it.
    for (auto setting = m_asked.cbegin(); setting != m_asked.cend(); ++setting) {
        m_replies += char(Iac);
        m_replies += char(Sb);
        m_replies += char(ComPortOption);
        m_replies += char(setting.key());
        for (const char byte : setting.value())
            m_replies += escape(byte);
        m_replies += char(Iac);
        m_replies += char(Se);
    }
}

// The parse state lives in members, so a command or subnegotiation split between two reads carries
// on with the next call.
void TelnetCodec::feed(const QByteArray &bytes)
{
    for (const char raw : bytes) {
        if (m_state == State::Overrun)
            return;
        const quint8 byte = quint8(raw);
        switch (m_parse) {
        case Parse::Data:
            if (byte == Iac) {
                m_parse = Parse::Command;
            } else {
                // A telnet server speaks first or answers the client's offers; text before
                // any of that is some other kind of server.
                if (!m_seenTelnet && m_state == State::Negotiating)
                    m_state = State::NotTelnet;
                m_data += raw;
            }
            break;
        case Parse::Command:
            m_seenTelnet = true;
            if (byte == Iac) {
                m_data += raw;
                m_parse = Parse::Data;
            } else if (byte >= Will && byte <= Dont) {
                m_verb = byte;
                m_parse = Parse::Option;
            } else if (byte == Sb) {
                m_subnegotiation.clear();
                m_parse = Parse::Subnegotiation;
            } else {
                // NOP, go-ahead, break and the like carry nothing for the receiver.
                m_parse = Parse::Data;
            }
            break;
        case Parse::Option:
            command(m_verb, byte);
            m_parse = Parse::Data;
            break;
        case Parse::Subnegotiation:
            if (byte == Iac)
                m_parse = Parse::SubnegotiationCommand;
            else
                keepInSubnegotiation(raw);
            break;
        case Parse::SubnegotiationCommand:
            if (byte == Iac) {
                keepInSubnegotiation(raw);
                m_parse = Parse::Subnegotiation;
            } else {
                // IAC SE ends it; anything else after IAC ends it as well, broken.
                if (byte == Se)
                    subnegotiation(m_subnegotiation);
                m_parse = Parse::Data;
            }
            break;
        }
    }
    // Judged once per chunk, after its last byte, so agreements and answers that arrive together
    // are weighed together.
    settle();
}

void TelnetCodec::keepInSubnegotiation(char byte)
{
    // Checked before appending: 1024 bytes fit, and one more ends the reading for good.
    if (m_subnegotiation.size() >= SubnegotiationMost) {
        m_state = State::Overrun;
        m_subnegotiation.clear();
        return;
    }
    m_subnegotiation += byte;
}

// Agrees to what the client wants and refuses the rest. Each side is answered only when its
// state changes, so that two ends never answer each other without end.
void TelnetCodec::command(quint8 verb, quint8 option)
{
    switch (verb) {
    case Do:
        if (!among(WantedOurs, option)) {
            sendCommand(Wont, option);
            return;
        }
        // A DO that answers our WILL gets no reply; only one for an option neither offered nor
        // agreed is confirmed.
        if (!m_ours.contains(option) && !m_oursAsked.contains(option))
            sendCommand(Will, option);
        m_oursAsked.remove(option);
        m_ours.insert(option);
        if (option == ComPortOption)
            sendSettings();
        return;
    case Dont:
        if (m_ours.contains(option) || m_oursAsked.contains(option)) {
            // Giving up an agreed option is acknowledged; a DONT that merely declines our offer is
            // already the final word. Losing SuppressGoAhead is tolerated.
            if (m_ours.contains(option))
                sendCommand(Wont, option);
            m_ours.remove(option);
            m_oursAsked.remove(option);
            if (option == Binary)
                refuse("binary mode");
            else if (option == ComPortOption)
                refuse("serial-port control");
        }
        return;
    case Will:
        if (!among(WantedTheirs, option)) {
            sendCommand(Dont, option);
            return;
        }
        if (!m_theirs.contains(option) && !m_theirsAsked.contains(option))
            sendCommand(Do, option);
        m_theirsAsked.remove(option);
        m_theirs.insert(option);
        return;
    case Wont:
        if (m_theirs.contains(option) || m_theirsAsked.contains(option)) {
            if (m_theirs.contains(option))
                sendCommand(Dont, option);
            m_theirs.remove(option);
            m_theirsAsked.remove(option);
            if (option == Binary)
                refuse("binary mode");
        }
        return;
    }
}

// The server's answers to the settings; its notices of line and modem state are not needed.
void TelnetCodec::subnegotiation(const QByteArray &body)
{
    if (body.size() < 2 || quint8(body.at(0)) != ComPortOption)
        return;
    const quint8 code = quint8(body.at(1));
    // Numbers up to 100 are not answers, and the subtraction below would wrap around for smaller
    // ones.
    if (code <= ServerOffset)
        return;
    const quint8 asked = code - ServerOffset;
    if (!m_asked.contains(asked))
        return;
    // Counted in every state, so a rise in the count shows that a later question was answered.
    ++m_settingAnswers;
    // Once the line is set, an answer is one to a question.
    if (m_state == State::Negotiating)
        m_answered.insert(asked, body.mid(2));
}

void TelnetCodec::refuse(const QByteArray &what)
{
    // The first cause stands: a later refusal replaces neither an earlier one nor NotTelnet or
    // Overrun. A line already Ready can still become Refused.
    if (m_state != State::Negotiating && m_state != State::Ready)
        return;
    m_state = State::Refused;
    m_refusal = what;
}

void TelnetCodec::settle()
{
    if (m_state != State::Negotiating)
        return;
    for (auto answer = m_answered.cbegin(); answer != m_answered.cend(); ++answer) {
        // Compared byte for byte: asked for 38400 (00 00 96 00), a server answering 9600 (00 00 25
        // 80) is refused over "speed".
        if (answer.value() != m_asked.value(answer.key())) {
            refuse(settingName(answer.key()));
            return;
        }
    }
    const bool agreed =
        m_ours.contains(Binary) && m_theirs.contains(Binary) && m_ours.contains(ComPortOption);
    // Answers are stored only for settings that were asked, so equal sizes mean none is
    // outstanding. Two empty maps would match as well, hence the last test.
    if (agreed && m_answered.size() == m_asked.size() && !m_asked.isEmpty())
        m_state = State::Ready;
}

QByteArray TelnetCodec::takeData()
{
    // The exchange leaves the buffer empty, so no byte is handed out twice.
    return std::exchange(m_data, {});
}

QByteArray TelnetCodec::takeReplies()
{
    return std::exchange(m_replies, {});
}
