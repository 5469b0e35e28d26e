#pragma once

// Bare POSIX loops that make the receiver's exchanges on a descriptor of their own, as a
// plain C program would: the floor the benchmarks hold the library and trelmo-ctl against.

#include "receivercommand.h"
#include "seriallibrary.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// How long a bare loop waits for a reply: the library's read time-out.
inline constexpr int BareReadTimeoutMs = SerialLibrary::ReadTimeoutMs;

// The far end of the bare loops: a raw descriptor on the slave, and whether the last reply
// ended in a CR, so that a LF right after it is taken as part of that reply.
struct BareLine
{
    int fd = -1;
    bool lineFeedMayFollow = false;
};

inline bool openBare(BareLine &line, const QString &path)
{
    line.fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    return line.fd >= 0;
}

// Raw at 38400, and a read waits at most a tenth of a second for a byte before it gives up
// (VMIN 0, VTIME 1), so that a blocking read needs no poll and a silent receiver cannot hang
// the benchmark. The settings belong to the terminal, so they are made after the library's
// open has made its own; its descriptor does not block, and for it they change nothing.
inline bool setBlockingReads(const BareLine &line)
{
    termios tio;
    if (tcgetattr(line.fd, &tio) < 0)
        return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 1;
    return tcsetattr(line.fd, TCSANOW, &tio) == 0;
}

inline void bareWrite(const BareLine &line, const QByteArray &bytes, bool drain)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(line.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            return;
        done += std::max<ssize_t>(n, 0);
    }
    if (drain)
        tcdrain(line.fd);
}

// Takes the bytes of one read up to the reply's line end; what follows it in the same read
// is only ever its LF. Gives true once the line end is in.
inline bool takeReply(BareLine &line, const char *buffer, ssize_t n)
{
    for (ssize_t i = 0; i < n; ++i) {
        const char byte = buffer[i];
        if (line.lineFeedMayFollow && byte == '\n') {
            line.lineFeedMayFollow = false;
            continue;
        }
        line.lineFeedMayFollow = false;
        if (byte == '\r' || byte == '\n') {
            line.lineFeedMayFollow = byte == '\r';
            return true;
        }
    }
    return false;
}

inline void bareAwaitReply(BareLine &line, bool poll)
{
    QElapsedTimer waited;
    waited.start();
    char buffer[256];
    while (waited.elapsed() < BareReadTimeoutMs) {
        if (poll) {
            pollfd fds{line.fd, POLLIN, 0};
            if (::poll(&fds, 1, int(BareReadTimeoutMs - waited.elapsed())) <= 0)
                continue;
        }
        const ssize_t n = ::read(line.fd, buffer, sizeof buffer);
        if (takeReply(line, buffer, n))
            return;
    }
}

// How a bare loop puts its bytes on the line and takes its replies.
struct BareStyle
{
    bool lineInOneWrite;
    bool drainEachByte;
    bool pollBeforeRead;
};

inline constexpr BareStyle ByteByByte{false, false, true};
inline constexpr BareStyle DrainEachByte{false, true, true};
inline constexpr BareStyle Fastest{true, false, false};

// One exchange by the command's shape: the letter, then each line closed by a CR, a reply
// awaited after each step that the shape says.
inline void bareExchange(BareLine &line, const BareStyle &style, const ReceiverCommand &command,
                         const QList<QByteArray> &lines)
{
    const auto send = [&](const QByteArray &unit) {
        if (style.lineInOneWrite) {
            bareWrite(line, unit, false);
            return;
        }
        for (const char byte : unit)
            bareWrite(line, QByteArray(1, byte), style.drainEachByte);
    };
    send(QByteArray(1, command.letter));
    if (command.awaitsReplyAfter(0))
        bareAwaitReply(line, style.pollBeforeRead);
    for (int step = 1; step <= int(lines.size()); ++step) {
        send(lines.at(step - 1) + ReceiverCommands::LineEnd);
        if (command.awaitsReplyAfter(step))
            bareAwaitReply(line, style.pollBeforeRead);
    }
}
