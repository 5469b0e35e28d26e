#pragma once

#include "laterclose.h"
#include "networkaddress.h"
#include "openfailure.h"
#include "tcpconnect.h"
#include "telnetcodec.h"
#include "transport.h"
#include "waitpass.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class QTcpSocket;

// A serial port on another computer, reached over TCP (optionally TLS): raw bytes, or telnet
// with the serial-port control of RFC 2217, through which the far line is set as the
// connection string says and the server's answers are checked. Every byte leaves when it is
// sent (no Nagle delay). A connection that is reset or closed by the far end counts as a
// device that has gone.
class NetworkTransport : public Transport
{
public:
    // Connecting, the TLS handshake and the telnet negotiation together take at most
    // openTimeoutMs.
    NetworkTransport(WaitPass &waitPass, int openTimeoutMs);
    ~NetworkTransport() override;

    bool open(const ConnectString &settings, OpenFailure *failure) override;
    void close() override;
    bool isOpen() const override;
    bool closedByFarEnd() const override { return m_closedByFarEnd; }
    void send(char byte, const QDeadlineTimer &deadline) override;
    void drain() override;
    bool waitForInput(int milliseconds) override;
    qint64 bytesAvailable() const override { return m_held.size() - m_taken; }
    bool takeByte(char *byte) override;
    bool peekByte(char *byte) override;
    double pauseMarginMs() const override { return PauseMarginMs; }
    int replyMarginMs() const override { return m_roundTripMs; }

    // Through ser2net on the same computer the byte before a pause was seen up to 0.6 ms
    // later than the byte after it, measured at the receiver; a local network adds its
    // own unevenness.
    static constexpr double PauseMarginMs = 2;
    // What a server may leave untaken of what the panel sends (answers to its negotiation,
    // data): past this the connection is dropped rather than held in memory.
    static constexpr qint64 UnsentMost = 64 * 1024;
    // Over telnet, a connection heard nothing of for this long is asked whether it is still
    // there (a question about the line's speed), and one whose question goes unanswered
    // for DeadAfterMs counts as gone: a frozen path or a server that hangs. The drain of the
    // panel, once a second, looks often enough for that.
    static constexpr int QuietBeforeQuestionMs = 1000;
    static constexpr int DeadAfterMs = 2000;
    // On open, the first question gets this long: a server that does not answer it in time
    // is not asked again.
    static constexpr int QuestionOnOpenMs = 1000;
    // Enough of a server's first words to tell what kind of server it is.
    static constexpr qsizetype FirstHeardMost = 256;

private:
    std::optional<QList<QHostAddress>> lookUp(const QString &host, const QDeadlineTimer &deadline,
                                              OpenFailure *failure);
    bool connectSocket(const NetworkAddress &address, const QDeadlineTimer &deadline,
                       OpenFailure *failure);
    bool negotiate(const ConnectString &settings, const QDeadlineTimer &deadline,
                   OpenFailure *failure);
    bool readSocket();
    void writeRaw(const QByteArray &bytes);
    bool waitForSocket(int milliseconds);
    void dropOverrun();
    void watchPath();
    void askQuestion();
    bool questionAnswered();
    NetworkProblem whyNoTelnet();

    WaitPass &m_waitPass;
    int m_openTimeoutMs;
    // The context of name lookups and queued closes: gone with the transport.
    QObject m_context;
    std::unique_ptr<QTcpSocket> m_socket;
    // Held while a plain connection opens, for the server's last words.
    std::optional<TcpConnect::SpareHandle> m_spare;
    bool m_telnet = false;
    TelnetCodec m_codec;
    QByteArray m_held;
    qsizetype m_taken = 0;
    LaterClose m_laterClose;
    // The first bytes the server sent, as they came: what it said when it did not speak
    // telnet tells why.
    QByteArray m_firstHeard;
    // Since the server was last heard from, and since the question about the line went out
    // (invalid while none waits for its answer).
    QElapsedTimer m_lastHeard;
    QElapsedTimer m_questionSent;
    quint64 m_answersBefore = 0;
    // The server has answered a question on this connection: an unanswered one means the
    // path is gone, not a server that does not answer questions.
    bool m_answersQuestions = false;
    // The way to the server and back, from the negotiation and the questions since.
    int m_roundTripMs = 0;
    bool m_overrun = false;
    bool m_closedByFarEnd = false;
};
