#include "serialtransport.h"

#include "connectstring.h"
#include "lowlatency.h"
#include "openerror.h"
#include "portlock.h"

#include <QElapsedTimer>
#include <cerrno>

namespace {

QSerialPort::Parity parityOf(ConnectString::Parity parity)
{
    switch (parity) {
    case ConnectString::Parity::None:
        break;
    case ConnectString::Parity::Even:
        return QSerialPort::EvenParity;
    case ConnectString::Parity::Odd:
        return QSerialPort::OddParity;
    case ConnectString::Parity::Mark:
        return QSerialPort::MarkParity;
    case ConnectString::Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

// Gives false, with the cause that what was found tells put into *failure.
bool failed(OpenFailure found, QSerialPort::SerialPortError reported, OpenFailure *failure)
{
    OpenError::conclude(found, reported);
    *failure = std::move(found);
    return false;
}

} // namespace

SerialTransport::SerialTransport(WaitPass &waitPass, std::function<void()> onHangUp)
    : m_waitPass(waitPass), m_onHangUp(std::move(onHangUp))
{
    // Between the routines the event loop reads the port. After a hang-up Qt reports a read
    // error there on every pass of the loop, which would keep it busy until the next routine
    // noticed; the port is closed once control is back in the loop, outside Qt's handler.
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                             m_laterClose.ask(&m_port, [this] { close(); });
                     });
}

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::open(const ConnectString &settings, OpenFailure *failure)
{
    close();
    m_port.clearError();
    m_laterClose.opened();
    // What is found on the way tells why, should the open fail.
    OpenFailure found;
    found.devicePath = settings.devicePath;
    // The device is opened, and locked, under its own name: a link to it (a stable name in
    // /dev/serial/by-id) would get a lock file of its own, and root, whom the exclusive mode
    // of a terminal does not stop, would share the line with another program.
    const QString device = PortLock::devicePath(settings.devicePath);
    const QString lockPath = PortLock::lockFilePath(device);
    found.lockFilePath = lockPath;
    const PortLock::Look lock = PortLock::look(lockPath);
    found.holder = lock.holder;
    found.lockFileUnusable = lock.unusable;
    if (found.holder || !found.lockFileUnusable.isEmpty()) {
        found.posixErrno = EEXIST;
        return failed(std::move(found), QSerialPort::PermissionError, failure);
    }

    // Settings made before open() are applied to the device by open(), which fails when the
    // device refuses one of them.
    m_port.setPortName(device);
    m_port.setBaudRate(settings.baudRate);
    m_port.setParity(parityOf(settings.parity));
    m_port.setDataBits(QSerialPort::DataBits(settings.dataBits));
    m_port.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Past this much, bytes wait in the system's own buffer until they are taken.
    m_port.setReadBufferSize(ReadBufferBytes);
    errno = 0;
    if (m_port.open(QIODevice::ReadWrite)) {
        if (!PortLock::lockDevice(descriptor())) {
            m_port.close();
            found.holder = PortLock::deviceLockHolder(device);
            found.posixErrno = EBUSY;
            return failed(std::move(found), QSerialPort::PermissionError, failure);
        }
        // An adapter that holds received bytes for its latency timer would hold up every
        // reply that long; a driver that cannot do without it refuses, and that is fine.
        m_lowLatencyAsked = LowLatency::request(descriptor());
        const auto hungUp = [this] {
            close();
            if (m_onHangUp)
                m_onHangUp();
        };
        if (m_hangupWatch.watch(descriptor(), hungUp)) {
            for (QSocketNotifier *watch : m_port.findChildren<QSocketNotifier *>()) {
                if (watch->type() == QSocketNotifier::Read)
                    m_byteWatch = watch;
            }
        }
        stopWatchingForBytes();
        return true;
    }
    // Taken at once: the next call into the port may change errno and the port's error.
    found.posixErrno = errno;
    const QSerialPort::SerialPortError reported = m_port.error();
    found.userMayReadWrite = OpenError::mayReadWrite(settings.devicePath);
    // QSerialPort tells a lock file it could not make, and one another program holds, as a
    // permission error on the device.
    if (reported == QSerialPort::PermissionError) {
        const PortLock::Look lockNow = PortLock::look(lockPath);
        found.holder = lockNow.holder;
        found.lockFileUnusable = lockNow.unusable;
        if (!found.holder && found.lockFileUnusable.isEmpty())
            found.lockErrno = PortLock::whyNoLockFile(device);
    }
    return failed(std::move(found), reported, failure);
}

void SerialTransport::close()
{
    m_hangupWatch.stop();
    m_byteWatch = nullptr;
    if (m_port.isOpen()) {
        if (m_lowLatencyAsked)
            LowLatency::giveBack(descriptor());
        m_port.close();
    }
    m_lowLatencyAsked = false;
    m_port.clearError();
}

// QSerialPort turns its watch for bytes on again whenever its held bytes run out; each call
// that may have taken the last of them turns it off before control goes back to the event
// loop.
void SerialTransport::stopWatchingForBytes()
{
    if (m_byteWatch)
        m_byteWatch->setEnabled(false);
}

bool SerialTransport::takeByte(char *byte)
{
    const bool taken = m_port.getChar(byte);
    stopWatchingForBytes();
    return taken;
}

bool SerialTransport::peekByte(char *byte)
{
    const bool peeked = m_port.peek(byte, 1) == 1;
    stopWatchingForBytes();
    return peeked;
}

// Bytes reach bytesAvailable() only during a wait or the event loop, so every read goes
// through here.
bool SerialTransport::waitForInput(int milliseconds)
{
    if (!m_port.isOpen())
        return false;
    // With the read buffer full, Qt reads nothing more and the wait fails at once without an
    // error; the bytes are there to be taken, the device is fine.
    if (m_port.bytesAvailable() >= ReadBufferBytes)
        return true;
    m_port.clearError();
    QElapsedTimer waited;
    waited.start();
    if (m_port.waitForReadyRead(milliseconds)) {
        stopWatchingForBytes();
        return true;
    }
    // After a hang-up of the far end the wait returns at once, every time, with a stale
    // error. Waiting again would spin, so the device counts as gone.
    const bool returnedEarly = waited.nsecsElapsed() < qint64(milliseconds) * 1000000 / 2;
    if (m_port.error() != QSerialPort::TimeoutError || returnedEarly)
        close();
    return false;
}
