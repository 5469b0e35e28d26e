#include "serialportlibrary.h"

#include "connectstring.h"
#include "networkmodule.h"
#include "openerror.h"
#include "serialports.h"
#include "serialtransport.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {

// The most INBUFFER can tell.
constexpr qint64 InBufferMost = 32767;

} // namespace

SerialPortLibrary::SerialPortLibrary(Healing healing)
    : m_healing(healing), m_portSystem(PortIdentity::system())
{
    m_identityTimer.setSingleShot(true);
    QObject::connect(&m_identityTimer, &QTimer::timeout, [this] { takePortIdentity(); });
}

SerialPortLibrary::~SerialPortLibrary() = default;

int16_t SerialPortLibrary::OPENCOM(const QByteArray &connectString)
{
    CLOSECOM();
    m_transport.reset();
    m_openFailure = OpenFailure{};
    const std::optional<ConnectString> settings = ConnectString::parse(connectString);
    if (!settings) {
        m_openFailure->portName = ConnectString::portNameOf(connectString);
        OpenError::conclude(*m_openFailure, QSerialPort::NoError);
        return 0;
    }

    m_lastOpened.reset();
    m_identityTimer.stop();
    m_healedAtOnce.invalidate();
    m_takenOver = false;
    if (!openTransport(*settings, NetworkOpenTimeoutMs, &*m_openFailure))
        return 0;
    m_openFailure.reset();
    m_lastOpened = settings;
    m_lastPort = SystemPort{settings->devicePath};
    m_identityTaken = false;
    if (!settings->network && m_healing == Healing::On)
        m_identityTimer.start(0);
    return 1;
}

void SerialPortLibrary::takePortIdentity()
{
    m_identityTimer.stop();
    if (!isOpen() || !m_lastOpened || m_lastOpened->network || m_identityTaken)
        return;
    m_lastPort = m_portSystem.identify(m_lastOpened->devicePath);
    m_identityTaken = true;
}

bool SerialPortLibrary::openTransport(const ConnectString &settings, int networkTimeoutMs,
                                      OpenFailure *failure)
{
    m_transport.reset();
    m_waitPass.openingBegins();
    if (settings.network)
        m_transport =
            NetworkModule::transport(m_waitPass, networkTimeoutMs, settings.devicePath, failure);
    else
        m_transport = std::make_unique<SerialTransport>(m_waitPass, [this] {
            if (m_onLost)
                m_onLost();
        });
    if (!m_transport || !m_transport->open(settings, failure))
        return false;
    m_lastLook.invalidate();
    m_search.reset();
    m_looksSinceGone = 0;
    m_sentSinceDrain = false;
    m_lineFeedMayFollow = false;
    m_lineStalled = false;
    return true;
}

// Looks once; a network port by its address, a serial port by what identifies it. Nothing is
// told when it is not back: the next look may find it.
SerialLibrary::Reopening SerialPortLibrary::reopenIfBack()
{
    if (isOpen() || !m_lastOpened)
        return {};
    ConnectString settings = *m_lastOpened;
    if (settings.network && m_looksSinceGone == 0) {
        // Another client that a server gives the port to gets the same clean close as a
        // restart does; only a port lost again right after it was back at once tells them
        // apart, so that two clients do not take the port from each other without end.
        const bool closedByServer = m_transport && m_transport->closedByFarEnd();
        m_takenOver = m_takenOver || (closedByServer && m_healedAtOnce.isValid() &&
                                      m_healedAtOnce.elapsed() < TakenOverWithinMs);
        m_healedAtOnce.invalidate();
        if (closedByServer)
            m_healedAtOnce.start();
    }
    if (m_takenOver)
        return {false, QString(), true};
    ++m_looksSinceGone;
    if (!settings.network) {
        if (m_healing == Healing::Off)
            return {};
        if (!m_search)
            m_search.emplace(m_lastPort, m_portSystem);
        const std::optional<QString> device = m_search->look();
        if (!device)
            return {};
        settings.devicePath = *device;
    }
    OpenFailure failure;
    if (!openTransport(settings, ReopenTimeoutMs, &failure)) {
        m_healedAtOnce.invalidate();
        return {};
    }
    const bool moved = settings.devicePath != m_lastOpened->devicePath;
    m_lastOpened = settings;
    m_lastPort.device = settings.devicePath;
    return {true, moved ? settings.devicePath : QString()};
}

void SerialPortLibrary::setPortSystem(PortSystem system)
{
    m_portSystem = std::move(system);
}

std::optional<OpenFailure> SerialPortLibrary::lastOpenFailure() const
{
    return m_openFailure;
}

QList<PortEntry> SerialPortLibrary::availablePorts() const
{
    return SerialPorts::available();
}

bool SerialPortLibrary::isOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool SerialPortLibrary::hasLowLatency() const
{
    return isOpen() && m_transport->hasLowLatency();
}

void SerialPortLibrary::CLOSECOM()
{
    if (m_transport)
        m_transport->close();
    m_sentSinceDrain = false;
    m_lineFeedMayFollow = false;
    m_lineStalled = false;
}

void SerialPortLibrary::TIMEINIT()
{
    // The library times its waits on its own monotonic clocks; nothing to set up.
}

void SerialPortLibrary::TIMEOUTS(int16_t milliseconds)
{
    m_readTimeoutMs = std::max<int>(milliseconds, 0);
}

void SerialPortLibrary::SENDBYTE(int16_t value)
{
    if (!isOpen()) {
        ++m_bytesNotSent;
        return;
    }
    // On a stalled line a byte goes out only where there is room at once.
    const QDeadlineTimer deadline(m_lineStalled ? 0 : m_readTimeoutMs, Qt::PreciseTimer);
    m_transport->send(char(value & 0xFF), deadline);
    m_sentSinceDrain = true;
    // The transport waits for room up to the deadline and then drops the byte.
    m_lineStalled = deadline.hasExpired() && isOpen();
    if (m_lineStalled || !isOpen())
        ++m_bytesNotSent;
}

QByteArray SerialPortLibrary::READSTRING()
{
    QByteArray reply;
    if (readLine(reply))
        ++m_replyCounts.answered;
    else
        ++m_replyCounts.timedOut;
    return reply;
}

// Gives true when a whole line came in before the read time-out.
bool SerialPortLibrary::readLine(QByteArray &reply)
{
    if (!isOpen() || m_lineStalled)
        return false;
    const QDeadlineTimer deadline(m_readTimeoutMs + m_transport->replyMarginMs(), Qt::PreciseTimer);
    if (takeLine(reply))
        return true;
    while (!deadline.hasExpired()) {
        m_waitPass.runIfDue();
        const bool arrived =
            m_transport->waitForInput(m_waitPass.sliceMs(int(deadline.remainingTime())));
        if (!isOpen())
            return false;
        if (arrived && takeLine(reply))
            return true;
    }
    return false;
}

int16_t SerialPortLibrary::INBUFFER()
{
    if (!isOpen())
        return 0;
    lookForInput(InBufferMost);
    dropLineFeedAfterCarriageReturn();
    if (!isOpen())
        return 0;
    return int16_t(std::clamp<qint64>(m_transport->bytesAvailable(), 0, InBufferMost));
}

int16_t SerialPortLibrary::READBYTE()
{
    if (!isOpen())
        return 0;
    // When the last reply ended in a CR, the first byte held may be its LF: not one to take.
    lookForInput(m_lineFeedMayFollow ? 2 : 1);
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    if (!isOpen() || !m_transport->takeByte(&byte))
        return 0;
    return int16_t(uchar(byte));
}

// A pause starts once every byte sent before it has left, so that the receiver gets all of
// it after the byte; nothing else waits for the transmitter (on a USB adapter each drain
// waits for a transfer and for the chip, a millisecond or more). The pause ends at its
// deadline.
void SerialPortLibrary::DELAY(double milliseconds)
{
    if (m_lineStalled)
        return;
    if (m_sentSinceDrain && isOpen())
        m_transport->drain();
    m_sentSinceDrain = false;
    m_waitPass.sleepFor(milliseconds > 0 && isOpen() ? milliseconds + m_transport->pauseMarginMs()
                                                     : milliseconds);
}

void SerialPortLibrary::setWaitPass(std::function<void()> pass, int intervalMs)
{
    m_waitPass.set(std::move(pass), intervalMs);
}

// A look at the device costs a system call. The library looks only when it holds fewer than
// `enough` bytes and did not look in the last millisecond: a line at 38400 baud brings four
// bytes in that time, and a USB adapter passes bytes on at most once a millisecond. So taking
// byte after byte costs no system call each, and while a receiver floods the line a drain
// gets at most one read's worth more a millisecond: it soon finds nothing held and ends.
void SerialPortLibrary::lookForInput(qint64 enough)
{
    if (m_transport->bytesAvailable() >= enough)
        return;
    if (m_lastLook.isValid() && m_lastLook.nsecsElapsed() < LookIntervalNs)
        return;
    m_lastLook.start();
    m_transport->waitForInput(0);
}

// Takes the received bytes up to a line end: CR, LF or CR LF. Gives true when the line end
// was among them.
bool SerialPortLibrary::takeLine(QByteArray &reply)
{
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    while (m_transport->takeByte(&byte)) {
        if (byte == '\r' || byte == '\n') {
            m_lineFeedMayFollow = byte == '\r';
            dropLineFeedAfterCarriageReturn();
            return true;
        }
        reply += byte;
    }
    return false;
}

void SerialPortLibrary::dropLineFeedAfterCarriageReturn()
{
    if (!m_lineFeedMayFollow || m_transport->bytesAvailable() == 0)
        return;
    char next = 0;
    if (m_transport->peekByte(&next) && next == '\n')
        m_transport->takeByte(&next);
    m_lineFeedMayFollow = false;
}
