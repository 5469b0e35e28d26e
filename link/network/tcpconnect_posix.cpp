#include "tcpconnect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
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
        six->sin6_scope_id = address.scopeId().toUInt();
        return sizeof(sockaddr_in6);
    }
    auto *four = reinterpret_cast<sockaddr_in *>(&storage);
    four->sin_family = AF_INET;
    four->sin_port = htons(port);
    four->sin_addr.s_addr = htonl(address.toIPv4Address());
    return sizeof(sockaddr_in);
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
            if (deadline.hasExpired()) {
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
    return {Result::Connected, fd, 0};
}

} // namespace

Connection to(const QList<QHostAddress> &addresses, quint16 port, const QDeadlineTimer &deadline,
              WaitPass &waitPass)
{
    Connection last{Result::Failed, -1, EADDRNOTAVAIL};
    for (const QHostAddress &address : addresses) {
        last = toOne(address, port, deadline, waitPass);
        if (last.result == Result::Connected || last.result == Result::NoAnswer)
            return last;
    }
    return last;
}

} // namespace TcpConnect
