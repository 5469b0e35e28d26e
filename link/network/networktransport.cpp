#include "networktransport.h"

#include "connectstring.h"
#include "openfailure.h"
#include "seriallibrary.h"
#include "tcpconnect.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

// The certificate authorities in a file of PEM text, read no further than a file of them
// can reach: a device or a huge file named by mistake is refused, not read whole. Nothing,
// with why in *failure, when the file holds none or is no such file.
std::optional<QList<QSslCertificate>> readAuthorities(const QString &path, OpenFailure *failure)
{
    const auto refused = [failure, &path](NetworkProblem problem) {
        failure->network = problem;
        failure->networkDetail = path;
        return std::nullopt;
    };
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refused(NetworkProblem::CaFileUnreadable);
    constexpr qint64 most = qint64(SerialLibrary::CaFileMostMb) * 1024 * 1024;
    const QByteArray text = file.read(most + 1);
    if (text.size() > most)
        return refused(NetworkProblem::CaFileTooLarge);
    QList<QSslCertificate> found = QSslCertificate::fromData(text, QSsl::Pem);
    if (found.isEmpty())
        return refused(NetworkProblem::CaFileUnreadable);
    return found;
}

// Gives false: whatever stood in the way of a network port, the network or the server told.
bool failed(const ConnectString &settings, OpenFailure *failure)
{
    failure->cause = OpenFailureCause::Network;
    failure->devicePath = settings.devicePath;
    return false;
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

bool NetworkTransport::open(const ConnectString &settings, OpenFailure *failure)
{
    close();
    m_closedByFarEnd = false;
    m_laterClose.opened();
    const std::optional<NetworkAddress> address = NetworkAddress::parse(settings.devicePath);
    if (!address) {
        failure->network = NetworkProblem::BadAddress;
        return failed(settings, failure);
    }
    const QDeadlineTimer deadline(m_openTimeoutMs, Qt::PreciseTimer);
    if (!connectSocket(*address, deadline, failure)) {
        m_spare.reset();
        return failed(settings, failure);
    }
    m_telnet = address->protocol == NetworkAddress::Protocol::Telnet;
    m_codec = TelnetCodec();
    m_firstHeard.clear();
    m_lastHeard.invalidate();
    m_questionSent.invalidate();
    m_answersQuestions = false;
    m_roundTripMs = 0;
    m_overrun = false;
    const bool negotiated = !m_telnet || negotiate(settings, deadline, failure);
    // Whatever the server said is judged by now; from here the connection ends with Qt's
    // handle.
    m_spare.reset();
    if (!negotiated) {
        close();
        return failed(settings, failure);
    }
    return true;
}

// A name is looked up by Qt, whose answer comes as a queued call: only those calls are
// delivered while the lookup waits, between passes of the window.
std::optional<QList<QHostAddress>>
NetworkTransport::lookUp(const QString &host, const QDeadlineTimer &deadline, OpenFailure *failure)
{
    const QHostAddress literal(host);
    if (!literal.isNull())
        return QList<QHostAddress>{literal};
    std::optional<QHostInfo> answer;
    const int id = QHostInfo::lookupHost(host, &m_context,
                                         [&answer](const QHostInfo &info) { answer = info; });
    while (!answer && !deadline.hasExpired() && !m_waitPass.openingAbandoned()) {
        m_waitPass.runIfDue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::min(m_waitPass.sliceMs(int(deadline.remainingTime())), 5)));
    }
    if (!answer) {
        QHostInfo::abortHostLookup(id);
        failure->network = NetworkProblem::NoAnswer;
        return std::nullopt;
    }
    if (answer->error() != QHostInfo::NoError || answer->addresses().isEmpty()) {
        failure->network = answer->error() == QHostInfo::HostNotFound ? NetworkProblem::NameNotFound
                                                                      : NetworkProblem::Failed;
        failure->networkDetail = answer->errorString();
        return std::nullopt;
    }
    return answer->addresses();
}

bool NetworkTransport::connectSocket(const NetworkAddress &address, const QDeadlineTimer &deadline,
                                     OpenFailure *failure)
{
    QList<QSslCertificate> authorities;
    if (address.tls && !address.caFile.isEmpty()) {
        const std::optional<QList<QSslCertificate>> read = readAuthorities(address.caFile, failure);
        if (!read)
            return false;
        authorities = *read;
    }
    const std::optional<QList<QHostAddress>> addresses = lookUp(address.host, deadline, failure);
    if (!addresses)
        return false;
    const TcpConnect::Connection connection =
        TcpConnect::to(*addresses, address.port, deadline, m_waitPass);
    if (connection.result != TcpConnect::Result::Connected) {
        failure->network = problemOf(connection.result);
        failure->posixErrno = connection.error;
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
    if (!address.tls)
        m_spare.emplace(connection.descriptor);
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
            m_waitPass.openingAbandoned() || !tlsSocket->sslHandshakeErrors().isEmpty()) {
            failure->network = tlsSocket->sslHandshakeErrors().isEmpty() && deadline.hasExpired()
                                   ? NetworkProblem::TlsNoAnswer
                                   : NetworkProblem::TlsRefused;
            QStringList errors;
            for (const QSslError &error : tlsSocket->sslHandshakeErrors())
                errors << error.errorString();
            failure->networkDetail =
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
                                 OpenFailure *failure)
{
    QElapsedTimer roundTrip;
    roundTrip.start();
    writeRaw(m_codec.start(lineSettingsOf(settings)));
    while (m_codec.state() == TelnetCodec::State::Negotiating) {
        if (m_overrun) {
            failure->network = NetworkProblem::Overrun;
            return false;
        }
        if (!isOpen() || deadline.hasExpired() || m_waitPass.openingAbandoned()) {
            failure->network = whyNoTelnet();
            return false;
        }
        m_waitPass.runIfDue();
        waitForSocket(m_waitPass.sliceMs(int(deadline.remainingTime())));
    }
    switch (m_codec.state()) {
    case TelnetCodec::State::Ready:
        // The settings' answers come back a round trip after they went out; a question
        // measures it alone, and tells whether this server answers questions at all.
        m_roundTripMs = int(roundTrip.elapsed());
        askQuestion();
        while (isOpen() && !m_overrun && !questionAnswered() &&
               m_questionSent.elapsed() < QuestionOnOpenMs && !deadline.hasExpired() &&
               !m_waitPass.openingAbandoned()) {
            m_waitPass.runIfDue();
            waitForSocket(m_waitPass.sliceMs(int(std::min<qint64>(
                deadline.remainingTime(), QuestionOnOpenMs - m_questionSent.elapsed()))));
        }
        if (m_overrun || !isOpen()) {
            failure->network = m_overrun ? NetworkProblem::Overrun : NetworkProblem::ClosedAtOnce;
            return false;
        }
        m_answersQuestions = !m_questionSent.isValid();
        m_questionSent.invalidate();
        return true;
    case TelnetCodec::State::Refused:
        failure->network = NetworkProblem::LineSettingsRefused;
        failure->networkDetail = QString::fromLatin1(m_codec.refusal());
        return false;
    case TelnetCodec::State::Overrun:
        failure->network = NetworkProblem::Overrun;
        return false;
    case TelnetCodec::State::NotTelnet:
    case TelnetCodec::State::Negotiating:
        break;
    }
    failure->network = whyNoTelnet();
    return false;
}

// What the server's first words, or its silence, tell of why it did not negotiate.
NetworkProblem NetworkTransport::whyNoTelnet()
{
    // A server that refuses and closes at once can leave its words in the socket's buffer,
    // read in with its close after the last look: they count all the same.
    if (m_socket && m_socket->isReadable() && m_firstHeard.size() < FirstHeardMost)
        m_firstHeard += m_socket->read(FirstHeardMost - m_firstHeard.size());
    if (m_spare && m_firstHeard.size() < FirstHeardMost)
        m_firstHeard += m_spare->readLeft(FirstHeardMost - m_firstHeard.size());
    // ser2net's words for a port another client holds: "Port already in use", or "Port's
    // device already in use" when another accepter has the device.
    if (m_firstHeard.contains("already in use"))
        return NetworkProblem::InUse;
    // A TLS record (an alert, 0x15, of version 3.x): the server waited for a handshake.
    if (m_firstHeard.size() >= 2 && m_firstHeard.at(0) == '\x15' && m_firstHeard.at(1) == '\x03')
        return NetworkProblem::TlsExpected;
    if (m_firstHeard.isEmpty())
        return isOpen() ? NetworkProblem::Silent : NetworkProblem::ClosedAtOnce;
    return NetworkProblem::NotTelnet;
}

void NetworkTransport::close()
{
    if (m_socket) {
        m_closedByFarEnd = m_socket->error() == QAbstractSocket::RemoteHostClosedError;
        m_socket->disconnect(&m_context);
        m_socket->abort();
        // Deleted later: close() may run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
    m_held.clear();
    m_taken = 0;
}

// A frozen path (a pulled cable, a host that hangs) sends no close: over telnet, a question
// that the server answers at once tells, and measures the round trip anew.
void NetworkTransport::watchPath()
{
    if (!m_answersQuestions || !isOpen())
        return;
    if (m_questionSent.isValid()) {
        if (questionAnswered())
            return;
        if (m_questionSent.elapsed() >= DeadAfterMs)
            close();
        return;
    }
    if (m_lastHeard.isValid() && m_lastHeard.elapsed() < QuietBeforeQuestionMs)
        return;
    askQuestion();
}

void NetworkTransport::askQuestion()
{
    m_answersBefore = m_codec.settingAnswers();
    writeRaw(TelnetCodec::speedQuestion());
    m_questionSent.start();
}

bool NetworkTransport::questionAnswered()
{
    if (m_codec.settingAnswers() <= m_answersBefore)
        return false;
    // The longest of late, falling slowly: one quick answer does not undo a slow path.
    m_roundTripMs = std::max(int(m_questionSent.elapsed()), m_roundTripMs * 3 / 4);
    m_questionSent.invalidate();
    return true;
}

void NetworkTransport::writeRaw(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !isOpen())
        return;
    if (m_socket->bytesToWrite() + bytes.size() > UnsentMost) {
        dropOverrun();
        return;
    }
    m_socket->write(bytes);
    m_socket->flush();
}

void NetworkTransport::dropOverrun()
{
    m_overrun = true;
    close();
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
    if (!bytes.isEmpty())
        m_lastHeard.start();
    if (m_firstHeard.size() < FirstHeardMost)
        m_firstHeard += bytes.left(FirstHeardMost - m_firstHeard.size());
    if (m_telnet) {
        m_codec.feed(bytes);
        if (m_codec.state() == TelnetCodec::State::Overrun) {
            dropOverrun();
            return false;
        }
        writeRaw(m_codec.takeReplies());
        if (!isOpen())
            return false;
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
    watchPath();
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
