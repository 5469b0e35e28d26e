#pragma once

#include "openfailure.h"
#include "portentry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The serial-port library as the panel and the receiver protocol see it: one port at a time,
// no handles, nine routines. The program uses SerialPortLibrary; unit tests put a recording
// fake in its place.
class SerialLibrary
{
public:
    virtual ~SerialLibrary() = default;

    // The read time-out the panel sets after every open, in milliseconds.
    static constexpr int16_t ReadTimeoutMs = 300;
    // The receiver's line: 38400 baud, no parity, 8 data bits, 1 stop bit, as a connection
    // string writes it after the port name.
    static constexpr const char *LineSettings = "38400,N,8,1";
    // The connection string that opens the port named portName with the receiver's line.
    static QString connectString(const QString &portName)
    {
        return portName + QLatin1Char(':') + QLatin1String(LineSettings);
    }
    // Connecting to a port on another computer, the TLS handshake and the telnet negotiation
    // together take at most this.
    static constexpr int NetworkOpenTimeoutMs = 5000;
    // The largest file of certificate authorities a network port's ?ca= may name, in MB: a
    // certificate authority's file is a few kilobytes, a system's whole bundle some hundreds.
    static constexpr int CaFileMostMb = 4;

    // Opens the port named in a connection string such as "COM1::38400,N,8,1".
    // Gives 0 on failure, any other value on success. An open port is closed first.
    virtual int16_t OPENCOM(const QByteArray &connectString) = 0;
    virtual void CLOSECOM() = 0;
    // Starts the library's time base.
    virtual void TIMEINIT() = 0;
    // Read time-out of READSTRING, in milliseconds.
    virtual void TIMEOUTS(int16_t milliseconds) = 0;
    // Sends one byte; it has reached the device when the call returns.
    virtual void SENDBYTE(int16_t value) = 0;
    // Waits at most the read time-out for one reply line and takes it out of the received
    // bytes, without its line end.
    virtual QByteArray READSTRING() = 0;
    // Received bytes not yet taken.
    virtual int16_t INBUFFER() = 0;
    // Takes one received byte.
    virtual int16_t READBYTE() = 0;
    // Blocks the caller for the given number of milliseconds. Runs no handler of the user's;
    // only the wait pass below, where the library takes one.
    virtual void DELAY(double milliseconds) = 0;

    // A command to the receiver begins. A line that took no byte for a whole read time-out
    // gives up the rest of the command it stalled in; the next command tries it again.
    virtual void beginCommand() {}

    // While DELAY or READSTRING waits, the library calls pass at least every intervalMs, and
    // the wait still ends when it is due. The program lets the window repaint there; a
    // library without a use for it may leave it uncalled.
    virtual void setWaitPass(std::function<void()> /*pass*/, int /*intervalMs*/) {}
    // Called from inside a wait pass: an open under way (a connection to another computer,
    // which may wait seconds for an answer) gives up at once and fails. The next open
    // tries as ever.
    virtual void abandonOpening() {}
    // The window's events ran just now: a command begins from the event loop. The first wait
    // pass is then due an interval from now, not at the command's first wait.
    virtual void windowServed() {}
    // Runs from the event loop when the system takes the port away between commands and the
    // library notices it there (a hang-up), so that the window can say so at once; a library
    // that notices only at its next routine may leave it uncalled.
    virtual void setLostHandler(std::function<void()> /*handler*/) {}

    // How the READSTRING calls since the start have ended: with a line end from the receiver,
    // or when the read time-out passed first. The replies' contents are never looked at.
    struct ReplyCounts
    {
        quint64 answered = 0;
        quint64 timedOut = 0;
    };
    virtual ReplyCounts replyCounts() const = 0;
    // Bytes SENDBYTE was given that did not reach the device: no port open, the port gone
    // meanwhile, or no room on a stalled line.
    virtual quint64 bytesNotSent() const = 0;
    // False before the first open, after a failed one and once the system has taken the
    // port away.
    virtual bool isOpen() const = 0;

    // After the port that OPENCOM opened last has gone (isOpen() false without a CLOSECOM):
    // looks once whether it is back and reopens it if so, only ever onto the same device. A
    // USB adapter is recognised by its vendor, product and serial number, or without one by
    // where it is plugged in, also under a new device name (then in movedTo); a port opened
    // by a stable name by that name; a network port by its address. A pseudo-terminal or a
    // built-in port that has a device of that name again is not taken.
    // A network port that the server closed again soon after the first look had opened it
    // at once has been taken by another client (a server that gives the port to the newest
    // one): it is not looked for again (takenOver) until the next OPENCOM.
    struct Reopening
    {
        bool reopened = false;
        QString movedTo;
        bool takenOver = false;
    };
    virtual Reopening reopenIfBack() { return {}; }

    // What is known of why the last OPENCOM gave 0, for telling the user; nothing when the
    // library cannot say.
    virtual std::optional<OpenFailure> lastOpenFailure() const { return std::nullopt; }

    // The serial ports the system has now, by the names a user types; none when the library
    // cannot tell.
    virtual QList<PortEntry> availablePorts() const { return {}; }
};
