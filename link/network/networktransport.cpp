#include "networktransport.h"

#include "connectstring.h"
#include "openfailure.h"
#include "tcpconnect.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <thread>

namespace {

// The line settings of the connection string in the numbers of RFC 2217.
TelnetCodec::LineSettings lineSettingsOf(const ConnectString &settings)
{
    TelnetCodec::LineSettings line;
    line.baudRate = quint32(settings.baudRate);
    line.dataBits = quint8(settings.dataBits);
    switch (settings.parity) {
    case ConnectString::Parity::Odd:
        line.parity = 2;
        break;
    case ConnectString::Parity::Even:
        line.parity = 3;
        break;
    case ConnectString::Parity::Mark:
        line.parity = 4;
        break;
    case ConnectString::Parity::Space:
        line.parity = 5;
        break;
    case ConnectString::Parity::None:
        line.parity = 1;
        break;
    }
    line.stopBits = settings.stopBits == 2 ? 2 : 1;
    line.flowControl = 1;
    return line;
}

NetworkProblem problemOf(TcpConnect::Result result)
{
    switch (result) {
    case TcpConnect::Result::Refused:
        return NetworkProblem::Refused;
    case TcpConnect::Result::Unreachable:
        return NetworkProblem::Unreachable;
    case TcpConnect::Result::NoAnswer:
        return NetworkProblem::NoAnswer;
    case TcpConnect::Result::Connected:
    case TcpConnect::Result::Failed:
        break;
    }
    return NetworkProblem::Failed;
}

} // namespace

NetworkTransport::NetworkTransport(WaitPass &waitPass, int openTimeoutMs)
    : m_waitPass(waitPass), m_openTimeoutMs(openTimeoutMs)
{
}

NetworkTransport::~NetworkTransport()
{
    close();
}

bool NetworkTransport::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool NetworkTransport::open(const ConnectString &settings, OpenFailure &failure)
{
    close();
    m_laterClose.opened();
    // Whatever stands in the way here, the network or the server tells.
    failure.cause = OpenFailureCause::Network;
    failure.devicePath = settings.devicePath;
    const std::optional<NetworkAddress> address = NetworkAddress::parse(settings.devicePath);
    if (!address) {
        failure.network = NetworkProblem::BadAddress;
        return false;
    }
    const QDeadlineTimer deadline(m_openTimeoutMs, Qt::PreciseTimer);
    if (!connectSocket(*address, deadline, failure))
        return false;
    m_telnet = address->protocol == NetworkAddress::Protocol::Telnet;
    m_codec = TelnetCodec();
    if (m_telnet && !negotiate(settings, deadline, failure)) {
        close();
        return false;
    }
    return true;
}

// A name is looked up by Qt, whose answer comes as a queued call: only those calls are
// delivered while the lookup waits, between passes of the window.
std::optional<QList<QHostAddress>>
NetworkTransport::lookUp(const QString &host, const QDeadlineTimer &deadline, OpenFailure &failure)
{
    const QHostAddress literal(host);
    if (!literal.isNull())
        return QList<QHostAddress>{literal};
    std::optional<QHostInfo> answer;
    const int id = QHostInfo::lookupHost(host, &m_context,
                                         [&answer](const QHostInfo &info) { answer = info; });
    while (!answer && !deadline.hasExpired()) {
        m_waitPass.runIfDue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::min(m_waitPass.sliceMs(int(deadline.remainingTime())), 5)));
    }
    if (!answer) {
        QHostInfo::abortHostLookup(id);
        failure.network = NetworkProblem::NoAnswer;
        return std::nullopt;
    }
    if (answer->error() != QHostInfo::NoError || answer->addresses().isEmpty()) {
        failure.network = answer->error() == QHostInfo::HostNotFound ? NetworkProblem::NameNotFound
                                                                     : NetworkProblem::Failed;
        failure.networkDetail = answer->errorString();
        return std::nullopt;
    }
    return answer->addresses();
}

bool NetworkTransport::connectSocket(const NetworkAddress &address, const QDeadlineTimer &deadline,
                                     OpenFailure &failure)
{
    QList<QSslCertificate> authorities;
    if (address.tls && !address.caFile.isEmpty()) {
        authorities = QSslCertificate::fromPath(address.caFile, QSsl::Pem,
                                                QSslCertificate::PatternSyntax::FixedString);
        if (authorities.isEmpty()) {
            failure.network = NetworkProblem::CaFileUnreadable;
            failure.networkDetail = address.caFile;
            return false;
        }
    }
    const std::optional<QList<QHostAddress>> addresses = lookUp(address.host, deadline, failure);
    if (!addresses)
        return false;
    const TcpConnect::Connection connection =
        TcpConnect::to(*addresses, address.port, deadline, m_waitPass);
    if (connection.result != TcpConnect::Result::Connected) {
        failure.network = problemOf(connection.result);
        failure.posixErrno = connection.error;
        return false;
    }

    if (address.tls) {
        auto socket = std::make_unique<QSslSocket>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!authorities.isEmpty())
            tls.setCaCertificates(authorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setSslConfiguration(tls);
        m_socket = std::move(socket);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
    }
    m_socket->setSocketDescriptor(connection.descriptor);
    // Every byte leaves when it is sent: a receiver's pauses must not be filled by the
    // system holding bytes back to send them together.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(ReadBufferBytes);
    QObject::connect(m_socket.get(), &QAbstractSocket::disconnected, &m_context,
                     [this] { m_laterClose.ask(&m_context, [this] { close(); }); });

    auto *tlsSocket = qobject_cast<QSslSocket *>(m_socket.get());
    if (!tlsSocket)
        return true;
    tlsSocket->setPeerVerifyName(address.host);
    tlsSocket->startClientEncryption();
    while (!tlsSocket->isEncrypted()) {
        if (tlsSocket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired() ||
            !tlsSocket->sslHandshakeErrors().isEmpty()) {
            failure.network = tlsSocket->sslHandshakeErrors().isEmpty() && deadline.hasExpired()
                                  ? NetworkProblem::NoAnswer
                                  : NetworkProblem::TlsRefused;
            QStringList errors;
            for (const QSslError &error : tlsSocket->sslHandshakeErrors())
                errors << error.errorString();
            failure.networkDetail =
                errors.isEmpty() ? tlsSocket->errorString() : errors.join(QStringLiteral("; "));
            close();
            return false;
        }
        m_waitPass.runIfDue();
        tlsSocket->waitForEncrypted(m_waitPass.sliceMs(int(deadline.remainingTime())));
    }
    return true;
}

bool NetworkTransport::negotiate(const ConnectString &settings, const QDeadlineTimer &deadline,
                                 OpenFailure &failure)
{
    writeRaw(m_codec.start(lineSettingsOf(settings)));
    while (m_codec.state() == TelnetCodec::State::Negotiating) {
        if (!isOpen() || deadline.hasExpired()) {
            failure.network = NetworkProblem::NotTelnet;
            return false;
        }
        m_waitPass.runIfDue();
        waitForSocket(m_waitPass.sliceMs(int(deadline.remainingTime())));
    }
    if (m_codec.state() == TelnetCodec::State::Ready)
        return true;
    failure.network = m_codec.state() == TelnetCodec::State::Refused
                          ? NetworkProblem::LineSettingsRefused
                          : NetworkProblem::NotTelnet;
    failure.networkDetail = QString::fromLatin1(m_codec.refusal());
    return false;
}

void NetworkTransport::close()
{
    if (m_socket) {
        m_socket->disconnect(&m_context);
        m_socket->abort();
        // Deleted later: close() may run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
    m_held.clear();
    m_taken = 0;
}

void NetworkTransport::writeRaw(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !isOpen())
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void NetworkTransport::send(char byte, const QDeadlineTimer &deadline)
{
    if (!isOpen())
        return;
    writeRaw(m_telnet ? TelnetCodec::escape(byte) : QByteArray(1, byte));
    // Only when the system takes no more for now: the far end has stopped reading.
    while (isOpen() && m_socket->bytesToWrite() > 0 && !deadline.hasExpired()) {
        m_waitPass.runIfDue();
        m_socket->waitForBytesWritten(m_waitPass.sliceMs(int(deadline.remainingTime())));
    }
}

// The bytes are on their way once the system has them; how long the network and the server
// take cannot be waited for here.
void NetworkTransport::drain()
{
    while (isOpen() && m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(50))
            break;
    }
}

// Takes what the socket holds. Gives true when data bytes came in.
bool NetworkTransport::readSocket()
{
    if (!m_socket)
        return false;
    const qint64 before = bytesAvailable();
    const QByteArray bytes = m_socket->read(ReadBufferBytes - bytesAvailable());
    if (m_telnet) {
        m_codec.feed(bytes);
        writeRaw(m_codec.takeReplies());
        m_held += m_codec.takeData();
    } else {
        m_held += bytes;
    }
    // Bytes already taken make room at the front now and then, not on every byte.
    if (m_taken > 0 && m_taken >= m_held.size() / 2) {
        m_held.remove(0, m_taken);
        m_taken = 0;
    }
    return bytesAvailable() > before;
}

bool NetworkTransport::waitForSocket(int milliseconds)
{
    if (!isOpen())
        return false;
    if (m_socket->bytesAvailable() > 0)
        return readSocket();
    if (m_socket->waitForReadyRead(milliseconds))
        return readSocket();
    if (m_socket->state() != QAbstractSocket::ConnectedState ||
        m_socket->error() == QAbstractSocket::RemoteHostClosedError ||
        m_socket->error() == QAbstractSocket::NetworkError) {
        readSocket();
        close();
    }
    return false;
}

bool NetworkTransport::waitForInput(int milliseconds)
{
    if (bytesAvailable() >= ReadBufferBytes)
        return true;
    return waitForSocket(milliseconds);
}

bool NetworkTransport::takeByte(char *byte)
{
    if (bytesAvailable() <= 0)
        return false;
    *byte = m_held.at(m_taken++);
    return true;
}

bool NetworkTransport::peekByte(char *byte)
{
    if (bytesAvailable() <= 0)
        return false;
    *byte = m_held.at(m_taken);
    return true;
}
