#pragma once

#include "laterclose.h"
#include "networkaddress.h"
#include "telnetcodec.h"
#include "transport.h"
#include "waitpass.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class QTcpSocket;
struct OpenFailure;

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

    bool open(const ConnectString &settings, OpenFailure &failure) override;
    void close() override;
    bool isOpen() const override;
    void send(char byte, const QDeadlineTimer &deadline) override;
    void drain() override;
    bool waitForInput(int milliseconds) override;
    qint64 bytesAvailable() const override { return m_held.size() - m_taken; }
    bool takeByte(char *byte) override;
    bool peekByte(char *byte) override;
    double pauseMarginMs() const override { return PauseMarginMs; }

    // Through ser2net on the same computer the byte before a pause was seen up to 0.6 ms
    // later than the byte after it, measured at the receiver; a local network adds its
    // own unevenness.
    static constexpr double PauseMarginMs = 2;

private:
    std::optional<QList<QHostAddress>> lookUp(const QString &host, const QDeadlineTimer &deadline,
                                              OpenFailure &failure);
    bool connectSocket(const NetworkAddress &address, const QDeadlineTimer &deadline,
                       OpenFailure &failure);
    bool negotiate(const ConnectString &settings, const QDeadlineTimer &deadline,
                   OpenFailure &failure);
    bool readSocket();
    void writeRaw(const QByteArray &bytes);
    bool waitForSocket(int milliseconds);

    WaitPass &m_waitPass;
    int m_openTimeoutMs;
    // The context of name lookups and queued closes: gone with the transport.
    QObject m_context;
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_telnet = false;
    TelnetCodec m_codec;
    QByteArray m_held;
    qsizetype m_taken = 0;
    LaterClose m_laterClose;
};
