#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <termios.h>

class QThread;

// A simulated receiver at the far end of a pseudo-terminal. It answers the command letter and
// every line of the receiver's four commands, records every byte it receives with its arrival
// time, and can misbehave on request (silence, delays, garbage, floods, a vanishing device,
// a receiver that stops reading). It can also behave like a real line: bytes that cross at
// 38400 baud, and a USB adapter that holds what the receiver sends for its latency time.
// The receiver runs on its own thread, so the thread that drives the serial line may block.
class SimReceiver
{
public:
    // One byte of 38400 8N1 on the wire: ten bits, start and stop bit included.
    static constexpr qint64 WireByteUs = 260;

    enum class Ending { CrLf, Cr, Lf, None };
    struct Options
    {
        QByteArray replyText = "OK";
        Ending ending = Ending::CrLf;
        bool silent = false;        // no reply at all
        int replyDelayMs = 0;       // each reply leaves this long after what it answers
        int unsolicitedEveryMs = 0; // 0: the receiver speaks only when spoken to
        QByteArray unsolicitedText; // what it then says; empty: "*" and the reply line end
        bool garbage = false;       // replies are binary bytes (no line-end bytes among them)
        bool longReply = false;     // replies are 64 KiB of text without a line end
        bool flood = false;         // unsolicited bytes as fast as the line takes them
        // 0: never; else the device goes once that many commands are complete and their
        // replies written. Replies the far side has not read yet go with it, as they do
        // when an adapter is pulled out.
        int vanishAfterCommands = 0;
        // Bytes cross the line one at a time, WireByteUs each, in both directions: a byte
        // arrives once it and every byte before it have crossed.
        bool paced = false;
        // Everything the receiver sends reaches the far side this much later, as through a
        // USB adapter that holds received bytes until its latency timer runs out.
        int latencyMs = 0;
        // 0: never; else the receiver takes nothing more from the line once it has taken
        // that many bytes (until the option is set to 0 again), so that the line fills up.
        int stopReadingAfterBytes = 0;
    };
    struct ReceivedByte
    {
        qint64 atUs;
        quint8 value;
    };
    struct Command
    {
        char letter = 0;
        QList<QByteArray> lines; // without their closing 13
        qint64 startUs = 0;      // arrival of the letter
        qint64 endUs = 0;        // arrival of the last line's 13 (the letter's time if none)
    };
    using ByteHandler = std::function<void(const ReceivedByte &)>;
    using CommandHandler = std::function<void(const Command &)>;

    SimReceiver();
    explicit SimReceiver(Options options);
    ~SimReceiver();
    SimReceiver(const SimReceiver &) = delete;
    SimReceiver &operator=(const SimReceiver &) = delete;

    // Called on the receiver's thread; set them before start().
    void setHandlers(ByteHandler onByte, CommandHandler onCommand);

    bool start(QString *error);
    void stop();
    void vanish(); // closes the master side; returns once it is closed
    QString slavePath() const { return m_slavePath; }
    // The line settings of the pseudo-terminal as whoever opened it last set them.
    bool lineSettings(termios *settings) const;
    bool setLineSettings(const termios &settings);
    void setOptions(const Options &options);

    // CLOCK_MONOTONIC in microseconds: one clock for every record, in every process.
    static qint64 nowUs();

    // The receiver keeps a bounded history, so that a long run or a flood of bytes does not
    // fill the memory: the last HistoryBytes received bytes and their records, the last
    // HistoryCommands commands and as many reply times, the first LineBytesKept bytes of a
    // line. The counts below and the waits count everything.
    static constexpr qsizetype HistoryBytes = 1 << 20;
    static constexpr qsizetype HistoryCommands = 1 << 14;
    static constexpr qsizetype LineBytesKept = 1 << 16;

    QByteArray receivedBytes() const;
    QList<ReceivedByte> receivedRecords() const;
    QList<qint64> replyTimesUs() const; // when the first byte of each reply was written
    QList<Command> commands() const;    // complete commands only
    qint64 receivedCount() const;       // every byte received since start()
    bool waitForCommands(int count, int timeoutMs) const;
    bool waitForBytes(int count, int timeoutMs) const;

private:
    struct Outgoing
    {
        QByteArray data;
        qint64 dueUs = 0;
        bool reply = false;
        qsizetype written = 0;
    };

    bool openPty(QString *error);
    void closeLine();
    void closeAll();
    void run();
    void pollOnce();
    qint64 nextDueUs(qint64 now) const;
    bool readingStopped() const;
    void readLine();
    void takeArrived(qint64 now);
    qint64 nextWriteUs() const;
    void takeByte(quint8 value, qint64 atUs);
    void finishCommand(qint64 atUs);
    void queueReply(qint64 atUs);
    void queueUnsolicited(qint64 now);
    void enqueue(Outgoing outgoing);
    void writeDue();
    void wake();
    bool repliesPending() const;
    Options options() const;
    bool waitUntil(const std::function<bool()> &done, int timeoutMs) const;

    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    // Guarded by m_mutex.
    Options m_options;
    QByteArray m_received;
    QList<ReceivedByte> m_records;
    QList<qint64> m_replyTimes;
    QList<Command> m_commands;
    qint64 m_receivedCount = 0;
    qint64 m_commandCount = 0;
    bool m_running = false; // the receiver's thread is serving the line

    // Owned by the receiver's thread while it runs.
    QList<Outgoing> m_out;
    QList<ReceivedByte> m_arriving; // read from the line, still crossing it when paced
    qint64 m_inWireFreeUs = 0;      // when the last byte towards the receiver has crossed
    qint64 m_outWireFreeUs = 0;     // when the last byte from the receiver left
    qint64 m_taken = 0;             // bytes read from the line
    Command m_current;
    QByteArray m_lineBytes;
    bool m_inCommand = false;
    int m_commandsDone = 0;
    bool m_vanishDue = false;
    qint64 m_nextUnsolicitedUs = 0;

    ByteHandler m_onByte;
    CommandHandler m_onCommand;
    QString m_slavePath;
    int m_masterFd = -1;
    int m_slaveFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_vanishRequested{false};
    std::unique_ptr<QThread> m_thread;
};
