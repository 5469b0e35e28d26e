#pragma once

#include "seriallibrary.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

// A stand-in for the serial library that logs every call ("SENDBYTE 112", "READSTRING",
// "DELAY 20", ...) and plays a receiver whose waiting bytes the test sets.
class RecordingSerialLibrary : public SerialLibrary
{
public:
    int16_t OPENCOM(const QByteArray &connectString) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void TIMEOUTS(int16_t milliseconds) override;
    void SENDBYTE(int16_t value) override;
    QByteArray READSTRING() override;
    int16_t INBUFFER() override;
    int16_t READBYTE() override;
    void DELAY(double milliseconds) override;
    std::optional<OpenFailure> lastOpenFailure() const override { return openFailure; }
    ReplyCounts replyCounts() const override { return counts; }
    // SENDBYTE while the port is not open.
    quint64 bytesNotSent() const override { return notSent; }
    bool isOpen() const override { return open; }

    // Adds a line of the test's own to the log, for example where window events ran.
    void mark(const QString &what) { calls.append(what); }
    // The traffic in the notation of the protocol notes: bytes as numbers, "|" for a reply
    // read, "pause N" for a DELAY, and any marks; other calls are left out.
    QString stream() const;
    // The log entries that start with the given routine name.
    QStringList callsOf(const QString &routine) const;

    QStringList calls;
    int16_t openResult = 1;
    std::optional<OpenFailure> openFailure; // what a failed open says about itself
    QByteArray waiting;                     // bytes the receiver has sent on its own
    std::function<void()> onReadString;     // runs inside every READSTRING
    bool answering = true;                  // READSTRING counts as answered or timed out
    ReplyCounts counts;
    quint64 notSent = 0;
    bool open = false; // set by OPENCOM and CLOSECOM; a test clears it to pull the adapter
};
