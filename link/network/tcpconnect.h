#pragma once

#include "waitpass.h"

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

} // namespace TcpConnect
