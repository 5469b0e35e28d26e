#include "tcpconnect.h"

// Connecting in slices is written for POSIX sockets alone so far: elsewhere a network port
// does not open, and says so.
namespace TcpConnect {

Connection to(const QList<QHostAddress> &, quint16, const QDeadlineTimer &, WaitPass &)
{
    return {Result::Failed, -1, 0};
}

SpareHandle::SpareHandle(qintptr) {}

SpareHandle::~SpareHandle() = default;

QByteArray SpareHandle::readLeft(qsizetype)
{
    return {};
}

} // namespace TcpConnect
