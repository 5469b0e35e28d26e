#include "serialportlibrary.h"

#include "connectstring.h"
#include "lowlatency.h"

#include <cerrno>

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The most INBUFFER can tell.
constexpr qint64 InBufferMost = 32767;

} // namespace

SerialPortLibrary::SerialPortLibrary()
{
    // Between the routines the event loop reads the port. After a hang-up Qt reports a read
    // error there on every pass of the loop, which would keep it busy until the next routine
    // noticed; the port is closed once control is back in the loop, outside Qt's handler.
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                             dropLostDeviceLater();
                     });
}

int16_t SerialPortLibrary::OPENCOM(const QByteArray &connectString)
{
    CLOSECOM();
    ++m_openings;
    m_openFailure = OpenFailure{};
    const std::optional<ConnectString> settings = ConnectString::parse(connectString);
    if (!settings)
        return 0;

    // Settings made before open() are applied to the device by open(), which fails when the
    // device refuses one of them.
    m_port.setPortName(settings->devicePath);
    m_port.setBaudRate(settings->baudRate);
    m_port.setParity(settings->parity);
    m_port.setDataBits(settings->dataBits);
    m_port.setStopBits(settings->stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // A receiver that talks without end must not fill the memory: past this much, bytes
    // wait in the system's own buffer until they are taken.
    m_port.setReadBufferSize(ReadBufferBytes);
    errno = 0;
    if (m_port.open(QIODevice::ReadWrite)) {
        m_openFailure.reset();
        m_lastLook.invalidate();
        m_sentSinceDrain = false;
        // An adapter that holds received bytes for its latency timer would hold up every
        // reply that long; a driver that cannot do without it refuses, and that is fine.
        m_lowLatencyAsked = LowLatency::request(int(m_port.handle()));
        return 1;
    }
    // Taken at once: the next call into the port may change errno and the port's error.
    m_openFailure->posixErrno = errno;
    m_openFailure->error = m_port.error();
    m_openFailure->devicePath = settings->devicePath;
    m_openFailure->userMayReadWrite = OpenError::mayReadWrite(settings->devicePath);
    return 0;
}

std::optional<OpenFailure> SerialPortLibrary::lastOpenFailure() const
{
    return m_openFailure;
}

void SerialPortLibrary::CLOSECOM()
{
    closePort();
    m_port.clearError();
}

void SerialPortLibrary::TIMEINIT()
{
    m_timeBase.start();
}

void SerialPortLibrary::TIMEOUTS(int16_t milliseconds)
{
    m_readTimeoutMs = std::max<int>(milliseconds, 0);
}

void SerialPortLibrary::SENDBYTE(int16_t value)
{
    if (!m_port.isOpen())
        return;
    const char byte = char(value & 0xFF);
#ifdef Q_OS_UNIX
    writeByte(byte);
#else
    m_port.clearError();
    m_port.write(&byte, 1);
    // write() only fills Qt's buffer; the byte has to be on its way when SENDBYTE returns.
    m_port.flush();
    if (m_port.bytesToWrite() > 0 && m_port.error() == QSerialPort::NoError)
        m_port.waitForBytesWritten(m_readTimeoutMs);
    if (m_port.error() == QSerialPort::ResourceError)
        dropLostDevice();
#endif
}

#ifdef Q_OS_UNIX
// The byte goes to the device at once, in one write of its own. When the line's output buffer
// is full (a receiver that has stopped reading), the write says "try again": that is waited
// on, up to the read time-out, and the byte is dropped only when no room comes in that time.
// Any other failure is a device that has gone.
void SerialPortLibrary::writeByte(char byte)
{
    const QDeadlineTimer deadline(m_readTimeoutMs, Qt::PreciseTimer);
    for (;;) {
        const ssize_t written = ::write(int(m_port.handle()), &byte, 1);
        if (written == 1) {
            m_sentSinceDrain = true;
            return;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForRoom(deadline))
                return;
            continue;
        }
        dropLostDevice();
        return;
    }
}

// Gives true when the line may take a byte again, or has something to say about why not (a
// hang-up, a signal): the next write tells. The window gets its passes meanwhile, as in
// every wait on the line.
bool SerialPortLibrary::waitForRoom(const QDeadlineTimer &deadline)
{
    while (!deadline.hasExpired()) {
        m_waitPass.runIfDue();
        if (!m_port.isOpen())
            return false;
        pollfd room{int(m_port.handle()), POLLOUT, 0};
        if (::poll(&room, 1, m_waitPass.sliceMs(int(deadline.remainingTime()))) != 0)
            return true;
    }
    return false;
}
#endif

// Waits until every byte sent so far has left the transmitter.
void SerialPortLibrary::drain()
{
#ifdef Q_OS_UNIX
    while (tcdrain(int(m_port.handle())) != 0 && errno == EINTR) {
    }
#endif
    m_sentSinceDrain = false;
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
    if (!m_port.isOpen())
        return false;
    const QDeadlineTimer deadline(m_readTimeoutMs, Qt::PreciseTimer);
    if (takeLine(reply))
        return true;
    while (!deadline.hasExpired()) {
        m_waitPass.runIfDue();
        const bool arrived = waitForInput(m_waitPass.sliceMs(int(deadline.remainingTime())));
        if (!m_port.isOpen())
            return false;
        if (arrived && takeLine(reply))
            return true;
    }
    return false;
}

int16_t SerialPortLibrary::INBUFFER()
{
    if (!m_port.isOpen())
        return 0;
    lookForInput(InBufferMost);
    dropLineFeedAfterCarriageReturn();
    if (!m_port.isOpen())
        return 0;
    return int16_t(std::clamp<qint64>(m_port.bytesAvailable(), 0, InBufferMost));
}

int16_t SerialPortLibrary::READBYTE()
{
    if (!m_port.isOpen())
        return 0;
    // When the last reply ended in a CR, the first byte held may be its LF: not one to take.
    lookForInput(m_lineFeedMayFollow ? 2 : 1);
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    if (!m_port.isOpen() || !m_port.getChar(&byte))
        return 0;
    return int16_t(uchar(byte));
}

// A pause starts once every byte sent before it has left, so that the receiver gets all of
// it after the byte; nothing else waits for the transmitter (on a USB adapter each drain
// waits for a transfer and for the chip, a millisecond or more). The pause ends at its
// deadline.
void SerialPortLibrary::DELAY(double milliseconds)
{
    if (m_sentSinceDrain && m_port.isOpen())
        drain();
    m_waitPass.sleepFor(milliseconds);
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
    if (m_port.bytesAvailable() >= enough)
        return;
    if (m_lastLook.isValid() && m_lastLook.nsecsElapsed() < LookIntervalNs)
        return;
    m_lastLook.start();
    waitForInput(0);
}

// Bytes reach bytesAvailable() only during a wait or the event loop, so every read goes
// through here. Gives true when bytes came in.
bool SerialPortLibrary::waitForInput(int milliseconds)
{
    // With the read buffer full, Qt reads nothing more and the wait fails at once without an
    // error; the bytes are there to be taken, the device is fine.
    if (m_port.bytesAvailable() >= ReadBufferBytes)
        return true;
    m_port.clearError();
    QElapsedTimer waited;
    waited.start();
    if (m_port.waitForReadyRead(milliseconds))
        return true;
    // After a hang-up of the far end the wait returns at once, every time, with a stale
    // error. Waiting again would spin, so the device counts as gone.
    const bool returnedEarly = waited.nsecsElapsed() < qint64(milliseconds) * 1000000 / 2;
    if (m_port.error() != QSerialPort::TimeoutError || returnedEarly)
        dropLostDevice();
    return false;
}

// Takes the received bytes up to a line end: CR, LF or CR LF. Gives true when the line end
// was among them.
bool SerialPortLibrary::takeLine(QByteArray &reply)
{
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    while (m_port.getChar(&byte)) {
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
    if (!m_lineFeedMayFollow || m_port.bytesAvailable() == 0)
        return;
    char next = 0;
    m_port.peek(&next, 1);
    if (next == '\n')
        m_port.skip(1);
    m_lineFeedMayFollow = false;
}

void SerialPortLibrary::closePort()
{
    if (m_port.isOpen()) {
        if (m_lowLatencyAsked)
            LowLatency::giveBack(int(m_port.handle()));
        m_port.close();
    }
    m_lowLatencyAsked = false;
    m_sentSinceDrain = false;
    m_lineFeedMayFollow = false;
}

void SerialPortLibrary::dropLostDevice()
{
    closePort();
}

void SerialPortLibrary::dropLostDeviceLater()
{
    if (m_dropQueued)
        return;
    m_dropQueued = true;
    QMetaObject::invokeMethod(
        &m_port,
        [this, opening = m_openings] {
            m_dropQueued = false;
            if (opening == m_openings && m_port.isOpen())
                dropLostDevice();
        },
        Qt::QueuedConnection);
}
