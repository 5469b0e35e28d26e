#pragma once

#include "connectstring.h"
#include "goneportsearch.h"
#include "portidentity.h"
#include "seriallibrary.h"
#include "waitpass.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

class Transport;

// The serial library of the program: one port at a time, opened from a connection string,
// on the transport the port's name calls for (a serial port of this computer). A port that
// goes away (an adapter pulled out) is closed as soon as a routine or the event loop notices,
// and from then on every routine behaves as with no port open.
class SerialPortLibrary : public SerialLibrary
{
public:
    // Whether a local port that goes away is looked for again (reopenIfBack). For that the
    // library reads what identifies the port, from its own entry in the system: once control
    // is back in the event loop after the opening (at start-up, once the window is shown).
    // trelmo-ctl, which never reopens a port, reads nothing about it.
    enum class Healing { Off, On };

    explicit SerialPortLibrary(Healing healing = Healing::On);
    ~SerialPortLibrary() override;

    int16_t OPENCOM(const QByteArray &connectString) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void TIMEOUTS(int16_t milliseconds) override;
    void SENDBYTE(int16_t value) override;
    QByteArray READSTRING() override;
    int16_t INBUFFER() override;
    int16_t READBYTE() override;
    void DELAY(double milliseconds) override;
    void beginCommand() override { m_lineStalled = false; }
    void setWaitPass(std::function<void()> pass, int intervalMs) override;
    void abandonOpening() override { m_waitPass.abandonOpening(); }
    void windowServed() override { m_waitPass.served(); }
    void setLostHandler(std::function<void()> handler) override { m_onLost = std::move(handler); }
    std::optional<OpenFailure> lastOpenFailure() const override;
    // The serial ports of this computer; on Linux also their stable names.
    QList<PortEntry> availablePorts() const override;
    Reopening reopenIfBack() override;
    // What the library asks the system about a port; the system itself unless a test puts a
    // stand-in here.
    void setPortSystem(PortSystem system);
    // Reads what identifies the open local port now, instead of once back in the event loop.
    void takePortIdentity();
    ReplyCounts replyCounts() const override { return m_replyCounts; }

    bool isOpen() const override;
    quint64 bytesNotSent() const override { return m_bytesNotSent; }
    // The driver of the open port took the request for low latency (see OPENCOM).
    bool hasLowLatency() const;

    // A network port that is looked for again gets this long to answer, so that a host that
    // has gone keeps the window from the user's input for no longer than this a second.
    static constexpr int ReopenTimeoutMs = 500;
    // A network port healed by the first look and closed by the server again within this
    // long was taken by another client, which looks for its own lost port once a second; a
    // server restarted twice this quickly is taken for one.
    static constexpr int TakenOverWithinMs = 3000;
    // INBUFFER and READBYTE look at the device for new bytes at most this often.
    static constexpr qint64 LookIntervalNs = 1000 * 1000;

private:
    bool openTransport(const ConnectString &settings, int networkTimeoutMs, OpenFailure *failure);
    bool readLine(QByteArray &reply);
    void lookForInput(qint64 enough);
    bool takeLine(QByteArray &reply);
    void dropLineFeedAfterCarriageReturn();

    WaitPass m_waitPass;
    std::unique_ptr<Transport> m_transport;
    int m_readTimeoutMs = ReadTimeoutMs;
    // The last reply ended in a CR; a LF that comes next still belongs to it.
    bool m_lineFeedMayFollow = false;
    std::optional<OpenFailure> m_openFailure;
    ReplyCounts m_replyCounts;
    // Bytes went out since the last drain: the next DELAY waits until they have left.
    bool m_sentSinceDrain = false;
    // The line took no byte for a whole read time-out (a receiver that stopped reading): the
    // rest of the command is given up at once, its bytes, replies and pauses alike, so that
    // a stalled command costs one read time-out in all and a close never waits for more. A
    // byte that finds room at once, or the next command, ends it.
    bool m_lineStalled = false;
    quint64 m_bytesNotSent = 0;
    QElapsedTimer m_lastLook;
    // The port as it was last opened by OPENCOM or found again, and what identified it then.
    std::optional<ConnectString> m_lastOpened;
    SystemPort m_lastPort;
    bool m_identityTaken = false;
    Healing m_healing;
    PortSystem m_portSystem;
    std::function<void()> m_onLost;
    QTimer m_identityTimer;
    // Since the port went away.
    std::optional<GonePortSearch> m_search;
    int m_looksSinceGone = 0;
    // Since a network port closed by the server was opened again by the first look at once.
    QElapsedTimer m_healedAtOnce;
    bool m_takenOver = false;
};
