#pragma once

#include <QDeadlineTimer>

struct ConnectString;
struct OpenFailure;

// The device under the serial library: a local serial port, or a serial port on another
// computer reached over the network. The library reads reply lines and counts what it holds
// through this; the transport moves the bytes, holds what came in, and notices when the
// device has gone. A transport that finds its device gone closes itself, and from then on
// behaves as one never opened.
class Transport
{
public:
    virtual ~Transport() = default;

    // Opens the device that settings names, with its line settings. On failure gives false
    // and puts into *failure why, with what is known of the cause.
    virtual bool open(const ConnectString &settings, OpenFailure *failure) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Hands one byte to the device at once. When the device takes no more for now, waits for
    // room until the deadline, then drops the byte.
    virtual void send(char byte, const QDeadlineTimer &deadline) = 0;
    // Waits until every byte sent so far has left.
    virtual void drain() = 0;
    // Waits at most that long for new bytes. Gives true when bytes came in, or when so many
    // are held that no more are read until some are taken.
    virtual bool waitForInput(int milliseconds) = 0;

    // The received bytes held, in order of arrival.
    virtual qint64 bytesAvailable() const = 0;
    virtual bool takeByte(char *byte) = 0;
    virtual bool peekByte(char *byte) = 0;

    // Added to every pause: bytes sent before a pause and after it may cross unevenly on the
    // way to the receiver, and the pause must not come out shorter there.
    virtual double pauseMarginMs() const { return 0; }

    // Added to every wait for a reply: the time a reply needs on the way back and forth
    // beyond the receiver's own (a network path's round trip).
    virtual int replyMarginMs() const { return 0; }

    // The driver was asked to pass received bytes on at once, and took it.
    virtual bool hasLowLatency() const { return false; }

    // The last connection ended with a clean close from the server (as ser2net ends one on
    // a restart, or when another client takes the port), not by a fault or by this side.
    virtual bool closedByFarEnd() const { return false; }

    // Past this many held bytes a transport reads nothing more: a receiver that talks
    // without end must not fill the memory.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;
};
