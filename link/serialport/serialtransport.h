#pragma once

#include "hangupwatch.h"
#include "laterclose.h"
#include "transport.h"
#include "waitpass.h"

#include <QPointer>
#include <QSerialPort>

// A serial port of this computer, on QSerialPort. A port that the system takes away (an
// adapter pulled out) is closed as soon as a call or the event loop notices. A line that stops
// taking bytes is waited on, never taken for a lost device. Between calls the line is watched
// for a hang-up only, where the system can: the bytes wait in the system until a call asks.
class SerialTransport : public Transport
{
public:
    // onHangUp runs from the event loop when the port hangs up between calls.
    SerialTransport(WaitPass &waitPass, std::function<void()> onHangUp);
    ~SerialTransport() override;

    bool open(const ConnectString &settings, OpenFailure *failure) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    void send(char byte, const QDeadlineTimer &deadline) override;
    void drain() override;
    bool waitForInput(int milliseconds) override;
    qint64 bytesAvailable() const override { return m_port.bytesAvailable(); }
    bool takeByte(char *byte) override;
    bool peekByte(char *byte) override;
    bool hasLowLatency() const override { return m_lowLatencyAsked; }

private:
    // The open port's file descriptor, for the system's own calls; -1 where the system's
    // handle is none (Windows), whose lock, latency and hang-up code takes none.
    int descriptor() const;
    bool waitForRoom(const QDeadlineTimer &deadline);
    void stopWatchingForBytes();

    WaitPass &m_waitPass;
    QSerialPort m_port;
    LaterClose m_laterClose;
    HangupWatch m_hangupWatch;
    // QSerialPort's own watch for arriving bytes, off while the hang-up watch serves.
    QPointer<QSocketNotifier> m_byteWatch;
    bool m_lowLatencyAsked = false;
    std::function<void()> m_onHangUp;
};
