#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Why an open of the serial port failed, as the serial library tells it.
enum class OpenFailureCause {
    NoPortName,
    BadSettings,
    DeviceMissing,
    NoPermission,
    PortInUse,
    SettingsRefused,
    // The name is longer than the system takes for a path, or for the lock file that is
    // named after the device.
    NameTooLong,
    // The lock file that keeps other programs off the port could not be made.
    LockNotMade,
    // Something other than a program's lock stands under the lock file's name.
    LockFileUnusable,
    // A port on another computer: NetworkProblem tells more.
    Network,
    Other,
};

// Why a port on another computer could not be opened.
enum class NetworkProblem {
    BadAddress,
    NameNotFound,
    Refused,
    Unreachable,
    NoAnswer,
    // The connection was made, and then the server said nothing at all.
    Silent,
    // The server closed the connection as soon as it was made, without a word.
    ClosedAtOnce,
    // ser2net's "Port already in use": another client holds the port.
    InUse,
    // A plain connection reached a server that speaks TLS.
    TlsExpected,
    // The TCP connection was made, but the server never answered the TLS handshake.
    TlsNoAnswer,
    NotTelnet,
    LineSettingsRefused,
    CaFileUnreadable,
    // The file named by ?ca= is larger than any certificate authority's file.
    CaFileTooLarge,
    TlsRefused,
    // The server sent more than a serial-port server ever does (a subnegotiation without
    // end), or stopped taking the answers it asked for.
    Overrun,
    // This installation lacks the program's network support (its module, named with the
    // loader's words in networkDetail).
    SupportMissing,
    Failed,
};

// A program named in a serial port's lock file that is still running.
struct LockHolder
{
    qint64 pid = 0;
    // The program's name as the lock file or the system tells it ("trelmo-radio", "minicom");
    // empty when neither does.
    QString program;
};

// What is known about an open of the serial port that failed: what the user typed, what the
// library tried to open, why it failed and what the system said about it.
struct OpenFailure
{
    // The port name as typed into the port box, e.g. "ttyUSB0" or "COM1:".
    QString portName;
    // The device the library tried to open, e.g. "/dev/ttyUSB0". Empty when the connection
    // string was refused before any device was tried (no name, or settings not understood).
    QString devicePath;
    OpenFailureCause cause = OpenFailureCause::Other;
    // The serial port's own name for what went wrong ("UnknownError"), for a cause that
    // nothing else tells.
    QString reportedError;
    // errno right after the open failed; 0 where there is none (Windows).
    int posixErrno = 0;
    // Whether this user may read and write devicePath; unknown when not looked at. A port
    // locked by another user's program gives the same errno (EACCES) as missing rights on
    // the device, and only this tells the two apart.
    std::optional<bool> userMayReadWrite;
    // The serial ports the system has now, as names the user can type.
    QStringList availablePorts;
    // The running program that holds the port's lock file, when it does.
    std::optional<LockHolder> holder;
    // Why the port's lock file could not be made (the system's error number), 0 when that
    // was not what stood in the way; and where it was to be made.
    int lockErrno = 0;
    QString lockFilePath;
    // What stands under the lock file's name instead of a lock ("a FIFO"), when that stood
    // in the way.
    QString lockFileUnusable;
    // Set when the port is on another computer, with what the network or the server said.
    std::optional<NetworkProblem> network;
    QString networkDetail;
};
