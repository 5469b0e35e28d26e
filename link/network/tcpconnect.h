#pragma once

#include "waitpass.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>

// Makes a TCP connection the way the serial library waits on the line: in slices, with the
// window's pass between them, given up at the deadline. (Qt's own wait for a connection
// gives up at the end of its first slice.) Platform code: POSIX sockets.
namespace TcpConnect {

enum class Result { Connected, Refused, Unreachable, NoAnswer, Failed };

struct Connection
{
    Result result = Result::Failed;
    // The connected socket, for QTcpSocket::setSocketDescriptor(); -1 when not connected.
    qintptr descriptor = -1;
    // The system's error for the last address tried.
    int error = 0;
};

// Tries the addresses in turn until one takes the connection, each with its share of the
// time left.
Connection to(const QList<QHostAddress> &addresses, quint16 port, const QDeadlineTimer &deadline,
              WaitPass &waitPass);

// A second handle on a connected socket, held while the connection opens. A server that
// refuses the client (ser2net: "Port already in use") says so and closes at once; with the
// client's own telnet offers unread, its system resets the connection, and when Qt's next write
// fails on that reset Qt closes its handle, dropping the refusal that had come in before the
// reset unread. Through this handle it can still be read. Elsewhere than on POSIX it holds
// nothing and reads nothing.
class SpareHandle
{
public:
    explicit SpareHandle(qintptr descriptor);
    ~SpareHandle();
    SpareHandle(const SpareHandle &) = delete;
    SpareHandle &operator=(const SpareHandle &) = delete;

    // What has come in and was not read through the other handle, at most `most` bytes,
    // without waiting.
    QByteArray readLeft(qsizetype most);

private:
    qintptr m_descriptor = -1;
};

} // namespace TcpConnect
