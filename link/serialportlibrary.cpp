#include "serialportlibrary.h"

#include "connectstring.h"

#include <cerrno>

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

SerialPortLibrary::SerialPortLibrary()
{
    // Between the routines the event loop reads the port. After a hang-up Qt reports a read
    // error there on every pass of the loop, which would keep it busy until the next routine
    // noticed; the port is closed once control is back in the loop, outside Qt's handler.
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                             dropLostDeviceLater();
                     });
}

int16_t SerialPortLibrary::OPENCOM(const QByteArray &connectString)
{
    CLOSECOM();
    ++openings;
    openFailure = OpenFailure{};
    const std::optional<ConnectString> settings = ConnectString::parse(connectString);
    if (!settings)
        return 0;

    // Settings made before open() are applied to the device by open(), which fails when the
    // device refuses one of them.
    port.setPortName(settings->devicePath);
    port.setBaudRate(settings->baudRate);
    port.setParity(settings->parity);
    port.setDataBits(settings->dataBits);
    port.setStopBits(settings->stopBits);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // A receiver that talks without end must not fill the memory: past this much, bytes
    // wait in the system's own buffer until they are taken.
    port.setReadBufferSize(ReadBufferBytes);
    errno = 0;
    if (port.open(QIODevice::ReadWrite)) {
        openFailure.reset();
        return 1;
    }
    // Taken at once: the next call into the port may change errno and the port's error.
    openFailure->posixErrno = errno;
    openFailure->error = port.error();
    openFailure->devicePath = settings->devicePath;
    openFailure->userMayReadWrite = OpenError::mayReadWrite(settings->devicePath);
    return 0;
}

std::optional<OpenFailure> SerialPortLibrary::lastOpenFailure() const
{
    return openFailure;
}

void SerialPortLibrary::CLOSECOM()
{
    if (port.isOpen())
        port.close();
    port.clearError();
    lineFeedMayFollow = false;
}

void SerialPortLibrary::TIMEINIT()
{
    timeBase.start();
}

void SerialPortLibrary::TIMEOUTS(int16_t milliseconds)
{
    readTimeoutMs = std::max<int>(milliseconds, 0);
}

void SerialPortLibrary::SENDBYTE(int16_t value)
{
    if (!port.isOpen())
        return;
    const char byte = char(value & 0xFF);
    port.clearError();
    port.write(&byte, 1);
    // write() only fills Qt's buffer; the byte has to be on the line before a DELAY starts.
    port.flush();
    if (port.bytesToWrite() > 0 && port.error() == QSerialPort::NoError)
        port.waitForBytesWritten(readTimeoutMs);
    if (port.error() == QSerialPort::ResourceError) {
        dropLostDevice();
        return;
    }
#ifdef Q_OS_UNIX
    tcdrain(int(port.handle()));
#endif
}

QByteArray SerialPortLibrary::READSTRING()
{
    QByteArray reply;
    if (!port.isOpen())
        return reply;
    const QDeadlineTimer deadline(readTimeoutMs);
    if (takeLine(reply))
        return reply;
    while (!deadline.hasExpired() && waitForInput(int(deadline.remainingTime()))) {
        if (takeLine(reply))
            return reply;
    }
    return reply;
}

int16_t SerialPortLibrary::INBUFFER()
{
    if (!port.isOpen())
        return 0;
    waitForInput(0);
    dropLineFeedAfterCarriageReturn();
    if (!port.isOpen())
        return 0;
    return int16_t(std::clamp<qint64>(port.bytesAvailable(), 0, 32767));
}

int16_t SerialPortLibrary::READBYTE()
{
    if (!port.isOpen())
        return 0;
    if (port.bytesAvailable() == 0)
        waitForInput(0);
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    if (!port.isOpen() || !port.getChar(&byte))
        return 0;
    return int16_t(uchar(byte));
}

void SerialPortLibrary::DELAY(double milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

// Bytes reach bytesAvailable() only during a wait or the event loop, so every read goes
// through here. Gives true when bytes came in.
bool SerialPortLibrary::waitForInput(int milliseconds)
{
    // With the read buffer full, Qt reads nothing more and the wait fails at once without an
    // error; the bytes are there to be taken, the device is fine.
    if (port.bytesAvailable() >= ReadBufferBytes)
        return true;
    port.clearError();
    QElapsedTimer waited;
    waited.start();
    if (port.waitForReadyRead(milliseconds))
        return true;
    // After a hang-up of the far end the wait returns at once, every time, with a stale
    // error. Waiting again would spin, so the device counts as gone.
    const bool returnedEarly = waited.nsecsElapsed() < qint64(milliseconds) * 1000000 / 2;
    if (port.error() != QSerialPort::TimeoutError || returnedEarly)
        dropLostDevice();
    return false;
}

// Takes the received bytes up to a line end: CR, LF or CR LF. Gives true when the line end
// was among them.
bool SerialPortLibrary::takeLine(QByteArray &reply)
{
    dropLineFeedAfterCarriageReturn();
    char byte = 0;
    while (port.getChar(&byte)) {
        if (byte == '\r' || byte == '\n') {
            lineFeedMayFollow = byte == '\r';
            dropLineFeedAfterCarriageReturn();
            return true;
        }
        reply += byte;
    }
    return false;
}

void SerialPortLibrary::dropLineFeedAfterCarriageReturn()
{
    if (!lineFeedMayFollow || port.bytesAvailable() == 0)
        return;
    char next = 0;
    port.peek(&next, 1);
    if (next == '\n')
        port.skip(1);
    lineFeedMayFollow = false;
}

void SerialPortLibrary::dropLostDevice()
{
    port.close();
    lineFeedMayFollow = false;
}

void SerialPortLibrary::dropLostDeviceLater()
{
    if (dropQueued)
        return;
    dropQueued = true;
    QMetaObject::invokeMethod(
        &port,
        [this, opening = openings] {
            dropQueued = false;
            if (opening == openings && port.isOpen())
                dropLostDevice();
        },
        Qt::QueuedConnection);
}
