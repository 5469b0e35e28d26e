#pragma once

#include "seriallibrary.h"
#include "waitpass.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>

// The serial library of the program, on QSerialPort: one port at a time, opened from a
// connection string. A port that the system takes away (an adapter pulled out) is closed as
// soon as a routine or the event loop notices, and from then on every routine behaves as with
// no port open. A line that stops taking bytes is waited on, never taken for a lost device.
class SerialPortLibrary : public SerialLibrary
{
public:
    SerialPortLibrary();

    int16_t OPENCOM(const QByteArray &connectString) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void TIMEOUTS(int16_t milliseconds) override;
    void SENDBYTE(int16_t value) override;
    QByteArray READSTRING() override;
    int16_t INBUFFER() override;
    int16_t READBYTE() override;
    void DELAY(double milliseconds) override;
    void setWaitPass(std::function<void()> pass, int intervalMs) override;
    std::optional<OpenFailure> lastOpenFailure() const override;
    ReplyCounts replyCounts() const override { return m_replyCounts; }

    bool isOpen() const override { return m_port.isOpen(); }
    // Milliseconds since TIMEINIT; -1 before it.
    qint64 elapsedSinceTimeInit() const { return m_timeBase.isValid() ? m_timeBase.elapsed() : -1; }
    // The driver of the open port took the request for low latency (see OPENCOM).
    bool hasLowLatency() const { return m_lowLatencyAsked; }

    static constexpr qint64 ReadBufferBytes = 256 * 1024;
    // INBUFFER and READBYTE look at the device for new bytes at most this often.
    static constexpr qint64 LookIntervalNs = 1000 * 1000;

private:
    bool readLine(QByteArray &reply);
    void writeByte(char byte);
    bool waitForRoom(const QDeadlineTimer &deadline);
    void drain();
    bool waitForInput(int milliseconds);
    void lookForInput(qint64 enough);
    bool takeLine(QByteArray &reply);
    void dropLineFeedAfterCarriageReturn();
    void closePort();
    void dropLostDevice();
    void dropLostDeviceLater();

    QSerialPort m_port;
    QElapsedTimer m_timeBase;
    int m_readTimeoutMs = ReadTimeoutMs;
    // The last reply ended in a CR; a LF that comes next still belongs to it.
    bool m_lineFeedMayFollow = false;
    // Tells a close queued for a lost device whether the port has been opened again since.
    quint64 m_openings = 0;
    std::optional<OpenFailure> m_openFailure;
    bool m_dropQueued = false;
    ReplyCounts m_replyCounts;
    WaitPass m_waitPass;
    // Bytes went out since the last drain: the next DELAY waits until they have left.
    bool m_sentSinceDrain = false;
    QElapsedTimer m_lastLook;
    bool m_lowLatencyAsked = false;
};
