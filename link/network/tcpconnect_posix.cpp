#include "tcpconnect.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TcpConnect {

namespace {

TcpConnect::Result resultOf(int error)
{
    switch (error) {
    case 0:
        return Result::Connected;
    case ECONNREFUSED:
        return Result::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
    case ENETDOWN:
        return Result::Unreachable;
    case ETIMEDOUT:
        return Result::NoAnswer;
    }
    return Result::Failed;
}

// A zone given as an interface's name ("eth0") or its number.
uint32_t scopeOf(const QString &zone)
{
    if (zone.isEmpty())
        return 0;
    bool number = false;
    const uint index = zone.toUInt(&number);
    return number ? index : ::if_nametoindex(zone.toLocal8Bit().constData());
}

// A socket address for the system from Qt's address.
socklen_t socketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage)
{
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *six = reinterpret_cast<sockaddr_in6 *>(&storage);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        memcpy(&six->sin6_addr, bytes.c, sizeof six->sin6_addr);
        six->sin6_scope_id = scopeOf(address.scopeId());
        return sizeof(sockaddr_in6);
    }
    auto *four = reinterpret_cast<sockaddr_in *>(&storage);
    four->sin_family = AF_INET;
    four->sin_port = htons(port);
    four->sin_addr.s_addr = htonl(address.toIPv4Address());
    return sizeof(sockaddr_in);
}

// A path that dies without a word (a pulled cable, a host switched off) is noticed by the
// system within seconds: probes after 2 s of quiet, one a second, three unanswered end it;
// bytes that go unacknowledged for 5 s end it too. Where the system has no such setting,
// its own times stand.
void watchForDeadPath(int fd)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPIDLE
    const int idleS = 2;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
#endif
#ifdef TCP_KEEPINTVL
    const int intervalS = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
#endif
#ifdef TCP_KEEPCNT
    const int probes = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
#ifdef TCP_USER_TIMEOUT
    const unsigned int unacknowledgedMs = 5000;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs, sizeof unacknowledgedMs);
#endif
}

Connection toOne(const QHostAddress &address, quint16 port, const QDeadlineTimer &deadline,
                 WaitPass &waitPass)
{
    sockaddr_storage storage;
    const socklen_t length = socketAddress(address, port, storage);
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {Result::Failed, -1, errno};
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&storage), length) != 0) {
        error = errno;
        while (error == EINPROGRESS || error == EINTR) {
            if (deadline.hasExpired() || waitPass.openingAbandoned()) {
                ::close(fd);
                return {Result::NoAnswer, -1, ETIMEDOUT};
            }
            waitPass.runIfDue();
            pollfd done{fd, POLLOUT, 0};
            const int ready = ::poll(&done, 1, waitPass.sliceMs(int(deadline.remainingTime())));
            if (ready < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            if (ready <= 0)
                continue;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            break;
        }
    }
    if (error != 0) {
        ::close(fd);
        return {resultOf(error), -1, error};
    }
    watchForDeadPath(fd);
    return {Result::Connected, fd, 0};
}

} // namespace

Connection to(const QList<QHostAddress> &addresses, quint16 port, const QDeadlineTimer &deadline,
              WaitPass &waitPass)
{
    Connection last{Result::Failed, -1, EADDRNOTAVAIL};
    for (qsizetype index = 0; index < addresses.size(); ++index) {
        // Each address left gets its share of the time left: one that does not answer (a
        // host that is off, a route that drops) leaves time for the others.
        const qint64 left = deadline.remainingTime();
        const QDeadlineTimer share(left / (addresses.size() - index), Qt::PreciseTimer);
        last = toOne(addresses.at(index), port, share, waitPass);
        if (last.result == Result::Connected || deadline.hasExpired() ||
            waitPass.openingAbandoned())
            return last;
    }
    return last;
}

SpareHandle::SpareHandle(qintptr descriptor)
    : m_descriptor(descriptor < 0 ? -1 : ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0))
{
}

SpareHandle::~SpareHandle()
{
    if (m_descriptor >= 0)
        ::close(int(m_descriptor));
}

QByteArray SpareHandle::readLeft(qsizetype most)
{
    QByteArray bytes;
    while (m_descriptor >= 0 && bytes.size() < most) {
        char chunk[256];
        const ssize_t got =
            ::recv(int(m_descriptor), chunk,
                   size_t(std::min<qsizetype>(sizeof chunk, most - bytes.size())), MSG_DONTWAIT);
        if (got <= 0)
            break;
        bytes.append(chunk, got);
    }
    return bytes;
}

} // namespace TcpConnect
