#include "simreceiver.h"

#include "receivercommand.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Drops the oldest entries once there are twice as many as are kept, so that keeping the last
// ones costs a move now and then, not one per entry.
template <typename List> void keepLast(List &list, qsizetype kept)
{
    if (list.size() > 2 * kept)
        list.remove(0, list.size() - kept);
}

constexpr qsizetype longReplySize = 64 * 1024;
constexpr qsizetype floodChunkSize = 4096;
// Bytes read from the line that have not been taken yet (on a paced line, still crossing it).
// Past this many the receiver reads no more until they are taken, as a line carries no more
// than its speed; the rest waits in the pseudo-terminal.
constexpr qsizetype arrivingMost = 64 * 1024;

// Lines that follow each command letter; any other letter is answered and stands alone.
int linesAfter(char letter)
{
    const ReceiverCommand *command = ReceiverCommands::byLetter(letter);
    return command ? command->lineCount() : 0;
}

QByteArray endingBytes(SimReceiver::Ending ending)
{
    switch (ending) {
    case SimReceiver::Ending::CrLf:
        return "\r\n";
    case SimReceiver::Ending::Cr:
        return "\r";
    case SimReceiver::Ending::Lf:
        return "\n";
    case SimReceiver::Ending::None:
        break;
    }
    return {};
}

// Control and 8-bit bytes, NUL included, but no 10 or 13: the reply still ends where the
// chosen line end says, so the exchange keeps its pace.
QByteArray garbageBytes()
{
    return QByteArray::fromHex("00ff801b07fe9c01c3287fa0e9f4c0de0b0c7f8d9d");
}

QByteArray longText()
{
    QByteArray text;
    text.reserve(longReplySize);
    while (text.size() < longReplySize)
        text.append("0123456789ABCDEF");
    return text.left(longReplySize);
}

QByteArray replyBytes(const SimReceiver::Options &options)
{
    if (options.longReply)
        return longText();
    const QByteArray body = options.garbage ? garbageBytes() : options.replyText;
    return body + endingBytes(options.ending);
}

QByteArray unsolicitedBytes(const SimReceiver::Options &options)
{
    if (!options.unsolicitedText.isEmpty())
        return options.unsolicitedText;
    return "*" + endingBytes(options.ending);
}

QByteArray floodChunk(const SimReceiver::Options &options)
{
    const QByteArray one = unsolicitedBytes(options);
    return one.repeated(floodChunkSize / one.size());
}

bool setFdFlags(int fd, bool nonBlocking)
{
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
        return false;
    return !nonBlocking || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SimReceiver::SimReceiver() : SimReceiver(Options()) {}

SimReceiver::SimReceiver(Options options) : m_options(std::move(options)) {}

SimReceiver::~SimReceiver()
{
    stop();
}

void SimReceiver::setHandlers(ByteHandler onByte, CommandHandler onCommand)
{
    m_onByte = std::move(onByte);
    m_onCommand = std::move(onCommand);
}

qint64 SimReceiver::nowUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool SimReceiver::start(QString *error)
{
    if (m_thread) {
        *error = QStringLiteral("the simulated receiver is already running");
        return false;
    }
    if (!openPty(error))
        return false;
    m_stopRequested = false;
    m_vanishRequested = false;
    m_out.clear();
    m_arriving.clear();
    m_inWireFreeUs = 0;
    m_outWireFreeUs = 0;
    m_taken = 0;
    m_inCommand = false;
    m_commandsDone = 0;
    m_vanishDue = false;
    m_nextUnsolicitedUs = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_running = true;
    }
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
    return true;
}

// The slave is put in raw mode before its path is known to anyone: a fresh pseudo-terminal
// echoes and turns CR into LF. Keeping a slave descriptor open spares the master a hang-up
// while the port is closed and reopened on the far side.
bool SimReceiver::openPty(QString *error)
{
    const auto fail = [&](const char *what) {
        *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
        closeAll();
        return false;
    };
    int pipeFds[2];
    if (pipe(pipeFds) < 0)
        return fail("pipe");
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    if (!setFdFlags(m_wakeRead, true) || !setFdFlags(m_wakeWrite, true))
        return fail("fcntl");
    m_masterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_masterFd < 0)
        return fail("posix_openpt");
    if (!setFdFlags(m_masterFd, true))
        return fail("fcntl");
    if (grantpt(m_masterFd) < 0 || unlockpt(m_masterFd) < 0)
        return fail("grantpt/unlockpt");
    const char *name = ptsname(m_masterFd);
    if (!name)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    m_slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveFd < 0)
        return fail("open slave");
    termios tio;
    if (tcgetattr(m_slaveFd, &tio) < 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(m_slaveFd, TCSANOW, &tio) < 0)
        return fail("tcsetattr");
    return true;
}

bool SimReceiver::lineSettings(termios *settings) const
{
    return m_slaveFd >= 0 && tcgetattr(m_slaveFd, settings) == 0;
}

bool SimReceiver::setLineSettings(const termios &settings)
{
    return m_slaveFd >= 0 && tcsetattr(m_slaveFd, TCSANOW, &settings) == 0;
}

void SimReceiver::stop()
{
    if (m_thread) {
        m_stopRequested = true;
        wake();
        m_thread->wait();
        m_thread.reset();
    }
    closeAll();
}

void SimReceiver::vanish()
{
    if (!m_thread)
        return;
    if (QThread::currentThread() == m_thread.get()) {
        closeLine(); // asked from a handler
        return;
    }
    m_vanishRequested = true;
    wake();
    QMutexLocker lock(&m_mutex);
    while (m_running)
        m_changed.wait(&m_mutex);
}

void SimReceiver::setOptions(const Options &options)
{
    {
        QMutexLocker lock(&m_mutex);
        m_options = options;
    }
    wake();
}

SimReceiver::Options SimReceiver::options() const
{
    QMutexLocker lock(&m_mutex);
    return m_options;
}

void SimReceiver::wake()
{
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

// The device goes as an adapter pulled out does: the far side is hung up and its name is
// gone. The slave descriptor is kept until stop(), so that the terminal's number does not go
// to the next pseudo-terminal opened on the machine (another test's), which a panel looking
// for its port again would take for the device come back.
void SimReceiver::closeLine()
{
    closeFd(m_masterFd);
}

void SimReceiver::closeAll()
{
    closeLine();
    closeFd(m_slaveFd);
    closeFd(m_wakeRead);
    closeFd(m_wakeWrite);
}

void SimReceiver::run()
{
    while (!m_stopRequested && m_masterFd >= 0)
        pollOnce();
    QMutexLocker lock(&m_mutex);
    m_running = false;
    m_changed.wakeAll();
}

void SimReceiver::pollOnce()
{
    const qint64 now = nowUs();
    queueUnsolicited(now);
    const qint64 writeAt = nextWriteUs();
    const bool writeNow = writeAt >= 0 && writeAt <= now;
    const short readEvents = readingStopped() || m_arriving.size() >= arrivingMost ? 0 : POLLIN;
    pollfd fds[2] = {{m_wakeRead, POLLIN, 0},
                     {m_masterFd, short(readEvents | (writeNow ? POLLOUT : 0)), 0}};
    // Paced bytes are due every 260 microseconds, finer than poll's milliseconds.
    const qint64 due = nextDueUs(now);
    const qint64 waitUs = due < 0 ? -1 : std::max<qint64>(due - now, 0);
    const timespec timeout{time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
    if (ppoll(fds, 2, waitUs < 0 ? nullptr : &timeout, nullptr) < 0)
        return; // EINTR: go round again
    if (fds[0].revents & POLLIN) {
        char drain[64];
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    if (m_vanishRequested) {
        closeLine();
        return;
    }
    if (fds[1].revents & POLLIN)
        readLine();
    takeArrived(nowUs());
    writeDue();
    if (m_vanishDue && !repliesPending())
        closeLine();
}

// The next moment something is due: a byte that has crossed the line, a byte to write, an
// unsolicited line; -1 when nothing is. A byte that may be written now is left to poll, which
// says when the line takes it.
qint64 SimReceiver::nextDueUs(qint64 now) const
{
    qint64 due = -1;
    const auto consider = [&due](qint64 at) {
        if (due < 0 || at < due)
            due = at;
    };
    if (!m_arriving.isEmpty())
        consider(m_arriving.first().atUs);
    const qint64 writeAt = nextWriteUs();
    if (writeAt > now)
        consider(writeAt);
    if (m_nextUnsolicitedUs > 0)
        consider(m_nextUnsolicitedUs);
    return due;
}

bool SimReceiver::readingStopped() const
{
    const int stopAfter = options().stopReadingAfterBytes;
    return stopAfter > 0 && m_taken >= stopAfter;
}

// Bytes read here have left the far side; on a paced line each arrives once it has crossed.
void SimReceiver::readLine()
{
    const bool paced = options().paced;
    char buffer[4096];
    while (!readingStopped() && m_arriving.size() < arrivingMost) {
        const int stopAfter = options().stopReadingAfterBytes;
        const qint64 room = stopAfter > 0 ? stopAfter - m_taken : qint64(sizeof buffer);
        const size_t wanted = size_t(std::min<qint64>(room, qint64(sizeof buffer)));
        const ssize_t n = m_masterFd < 0 ? -1 : ::read(m_masterFd, buffer, wanted);
        if (n <= 0) {
            if (n < 0 && errno == EIO)
                closeLine(); // the pseudo-terminal is gone; do not spin on it
            return;
        }
        m_taken += n;
        const qint64 readUs = nowUs();
        for (ssize_t i = 0; i < n; ++i) {
            qint64 atUs = readUs;
            if (paced) {
                m_inWireFreeUs = std::max(m_inWireFreeUs, readUs) + WireByteUs;
                atUs = m_inWireFreeUs;
            }
            m_arriving.append({atUs, quint8(buffer[i])});
        }
    }
}

void SimReceiver::takeArrived(qint64 now)
{
    qsizetype arrived = 0;
    while (arrived < m_arriving.size() && m_arriving.at(arrived).atUs <= now)
        ++arrived;
    if (arrived == 0)
        return;
    const QList<ReceivedByte> bytes = m_arriving.first(arrived);
    m_arriving.remove(0, arrived);
    {
        QMutexLocker lock(&m_mutex);
        for (const ReceivedByte &b : bytes) {
            m_received.append(char(b.value));
            m_records.append(b);
        }
        m_receivedCount += bytes.size();
        keepLast(m_received, HistoryBytes);
        keepLast(m_records, HistoryBytes);
        m_changed.wakeAll();
    }
    for (const ReceivedByte &b : bytes) {
        if (m_onByte)
            m_onByte(b);
        takeByte(b.value, b.atUs);
    }
}

void SimReceiver::takeByte(quint8 value, qint64 atUs)
{
    if (!m_inCommand) {
        m_current = Command{char(value), {}, atUs, atUs};
        m_lineBytes.clear();
        queueReply(atUs);
        if (linesAfter(m_current.letter) == 0)
            finishCommand(atUs);
        else
            m_inCommand = true;
        return;
    }
    if (value != quint8(ReceiverCommands::LineEnd)) {
        if (m_lineBytes.size() < LineBytesKept)
            m_lineBytes.append(char(value));
        return;
    }
    m_current.lines.append(m_lineBytes);
    m_lineBytes.clear();
    queueReply(atUs);
    if (m_current.lines.size() == linesAfter(m_current.letter))
        finishCommand(atUs);
}

void SimReceiver::finishCommand(qint64 atUs)
{
    m_inCommand = false;
    m_current.endUs = atUs;
    {
        QMutexLocker lock(&m_mutex);
        m_commands.append(m_current);
        ++m_commandCount;
        keepLast(m_commands, HistoryCommands);
        m_changed.wakeAll();
    }
    if (m_onCommand)
        m_onCommand(m_current);
    const int vanishAfter = options().vanishAfterCommands;
    if (vanishAfter > 0 && ++m_commandsDone >= vanishAfter)
        m_vanishDue = true;
}

void SimReceiver::queueReply(qint64 atUs)
{
    const Options o = options();
    if (!o.silent)
        enqueue({replyBytes(o), atUs + qint64(o.replyDelayMs + o.latencyMs) * 1000, true});
}

void SimReceiver::queueUnsolicited(qint64 now)
{
    const Options o = options();
    const qint64 latencyUs = qint64(o.latencyMs) * 1000;
    if (o.flood && m_out.isEmpty())
        enqueue({floodChunk(o), now + latencyUs, false});
    if (o.unsolicitedEveryMs <= 0) {
        m_nextUnsolicitedUs = 0;
        return;
    }
    const qint64 periodUs = qint64(o.unsolicitedEveryMs) * 1000;
    if (m_nextUnsolicitedUs == 0 || m_nextUnsolicitedUs > now + periodUs)
        m_nextUnsolicitedUs = now + periodUs;
    if (now >= m_nextUnsolicitedUs) {
        enqueue({unsolicitedBytes(o), now + latencyUs, false});
        m_nextUnsolicitedUs = now + periodUs;
    }
}

// In order of the time each is due; what has partly gone out stays first.
void SimReceiver::enqueue(Outgoing outgoing)
{
    qsizetype at = m_out.size();
    while (at > 0 && m_out.at(at - 1).dueUs > outgoing.dueUs && m_out.at(at - 1).written == 0)
        --at;
    m_out.insert(at, std::move(outgoing));
}

// When the next byte may be written: when the head of the queue is due and, on a paced
// line, once the byte before it has crossed. -1 when nothing waits.
qint64 SimReceiver::nextWriteUs() const
{
    if (m_out.isEmpty())
        return -1;
    const qint64 due = m_out.first().dueUs;
    return options().paced ? std::max(due, m_outWireFreeUs) + WireByteUs : due;
}

void SimReceiver::writeDue()
{
    const bool paced = options().paced;
    while (!m_out.isEmpty() && m_masterFd >= 0) {
        Outgoing &head = m_out.first();
        const qint64 now = nowUs();
        if (nextWriteUs() > now)
            return;
        const size_t left = size_t(head.data.size() - head.written);
        const auto writeHead = [&] {
            return ::write(m_masterFd, head.data.constData() + head.written, paced ? 1 : left);
        };
        ssize_t n = 0;
        if (head.reply && head.written == 0) {
            // The reply's time goes into the record under the same lock as the write: whoever
            // has read the reply's first byte from the line and then asks sees it there.
            QMutexLocker lock(&m_mutex);
            n = writeHead();
            if (n > 0) {
                m_replyTimes.append(now);
                keepLast(m_replyTimes, HistoryCommands);
                m_changed.wakeAll();
            }
        } else {
            n = writeHead();
        }
        if (n <= 0)
            return; // the line is full: poll waits until it takes more
        // The next paced byte follows this one by a byte's time from when it really left.
        m_outWireFreeUs = now;
        head.written += n;
        if (head.written == head.data.size())
            m_out.removeFirst();
    }
}

bool SimReceiver::repliesPending() const
{
    for (const Outgoing &o : m_out) {
        if (o.reply)
            return true;
    }
    return false;
}

QByteArray SimReceiver::receivedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<SimReceiver::ReceivedByte> SimReceiver::receivedRecords() const
{
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QList<qint64> SimReceiver::replyTimesUs() const
{
    QMutexLocker lock(&m_mutex);
    return m_replyTimes;
}

QList<SimReceiver::Command> SimReceiver::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

qint64 SimReceiver::receivedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_receivedCount;
}

bool SimReceiver::waitUntil(const std::function<bool()> &done, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (!done()) {
        if (!m_changed.wait(&m_mutex, deadline))
            return done();
    }
    return true;
}

bool SimReceiver::waitForCommands(int count, int timeoutMs) const
{
    return waitUntil([&] { return m_commandCount >= count; }, timeoutMs);
}

bool SimReceiver::waitForBytes(int count, int timeoutMs) const
{
    return waitUntil([&] { return m_receivedCount >= count; }, timeoutMs);
}
