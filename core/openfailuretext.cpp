/*
 * Words the message for a port that did not open: what went wrong and what the user can do about
 * it. text() puts the fixed first line before details(), which picks a helper by the failure's
 * cause; for a port on another computer, network() chooses again by the kind of network problem.
 * The helpers only read the OpenFailure, and name the port through portLabel() or
 * networkPortName(). Where the failure lacks a detail, such as the holder's program or the lock
 * file's path, a more general wording takes its place.
 */
#include "openfailuretext.h"

#include "openfailure.h"
#include "portadvice.h"
#include "seriallibrary.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace {

// A used-up disk quota is a full disk to the user. Windows' C library has no such error; no
// error is -1 there.
#ifdef EDQUOT
constexpr int QuotaUsedUp = EDQUOT;
#else
// The name has to exist on every platform, because lockNotMade() uses it as a case label. Its
// value must also differ from the other labels there, or the switch would not compile.
constexpr int QuotaUsedUp = -1;
#endif

// Takes off every colon at the end, so "COM3:" becomes "COM3", while one inside, as in "pi:2000",
// stays. A name made of colons alone comes back empty, which callers have to expect.
QString withoutTrailingColons(QString name)
{
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// "ttyUSB0" (/dev/ttyUSB0), or the device alone when that is what was typed.
QString portLabel(const OpenFailure &failure)
{
    const QString typed = withoutTrailingColons(failure.portName);
    // One name is enough when no path is known or the path was typed itself: "/dev/ttyUSB0" is
    // shown once, not repeated in brackets.
    if (failure.devicePath.isEmpty() || typed == failure.devicePath)
        return QStringLiteral("\"%1\"").arg(typed.isEmpty() ? failure.devicePath : typed);
    return QStringLiteral("\"%1\" (%2)").arg(typed, failure.devicePath);
}

// The result has no line break at its end, so whatever follows it must bring its own, as
// networkHint() does.
QString portList(const QStringList &ports)
{
    if (ports.isEmpty())
        return QStringLiteral("No serial port was found on this computer.");
    return QStringLiteral("Serial ports on this computer:\n  ") +
           ports.join(QStringLiteral("\n  "));
}

// For a serial port name that looks like HOST:PORT: how to name a network port instead;
// empty for any other name.
QString hintForHostAndPort(const QString &typed)
{
    static const QRegularExpression hostAndPort(QRegularExpression::anchoredPattern(
        R"((?:\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9][A-Za-z0-9.-]*):[0-9]{1,5})"));
    // The colons go first, so "COM3:" is not taken for a host with its port left out, and
    // "pi:2000:" still gets the hint.
    const QString name = withoutTrailingColons(typed);
    if (!hostAndPort.match(name).hasMatch())
        return {};
    // Both places marked %1 are filled by the one arg() call.
    return QStringLiteral("For a port on another computer, write rfc2217://%1 (ser2net's "
                          "telnet(rfc2217) accepter) or socket://%1 (a raw accepter).")
        .arg(name);
}

// Puts the line break before the hint only when there is one, so the port list does not end in an
// empty line.
QString networkHint(const QString &typed)
{
    const QString hint = hintForHostAndPort(typed);
    return hint.isEmpty() ? hint : QStringLiteral("\n") + hint;
}

QString deviceMissing(const OpenFailure &failure)
{
    // arg() belongs to the first literal only. The port list and the hint are added afterwards, so
    // a percent sign in a port's name is not read as a place marker.
    return QStringLiteral("There is no serial port %1.\n"
                          "Check that the adapter is plugged in and the name is right.\n")
               .arg(portLabel(failure)) +
           portList(failure.availablePorts) + networkHint(failure.portName);
}

QString noPermission(const OpenFailure &failure)
{
    return QStringLiteral("You may not use the serial port %1.\n").arg(portLabel(failure)) +
           PortAdvice::noPermission();
}

// The advice for the braille display driver only where it is the holder: blind users depend
// on it, and it takes only adapters whose chips braille displays use as well.
QString brlttyAdvice()
{
    return QStringLiteral("brltty, the braille display driver, tries USB serial adapters whose\n"
                          "chip braille displays use too. If no braille display is on this\n"
                          "port, name the display's own device on the braille-device line of\n"
                          "/etc/brltty.conf, then restart brltty with\n"
                          "  sudo systemctl restart brltty");
}

// Has three endings: brltty as the holder gets its own advice, another known holder gets the kill
// command with its process number, and without a known holder the advice comes from PortAdvice.
QString portInUse(const OpenFailure &failure)
{
    const QString port = portLabel(failure);
    if (const std::optional<LockHolder> &holder = failure.holder) {
        // The process number can be known without the program's name; the kill command below needs
        // only the number.
        const QString program =
            holder->program.isEmpty() ? QStringLiteral("a program") : holder->program;
        const QString cause = QStringLiteral("The serial port %1 is in use by %2 (process %3).\n")
                                  .arg(port, program, QString::number(holder->pid));
        // An exact, case-sensitive comparison. It must come before the general advice, which would
        // otherwise tell the user to kill the braille display driver.
        if (holder->program == QLatin1String("brltty"))
            return cause + brlttyAdvice();
        // The final arg() fills only this literal and not the cause before it, so a "%1" in the
        // program's name stays as it is.
        return cause + QStringLiteral("To free the port, close it in that program or end the "
                                      "program with\n"
                                      "  kill %1\n"
                                      "then open the port again.")
                           .arg(holder->pid);
    }
    // The advice gets the bare device path where it is known, and the quoted label only where it
    // is not.
    return QStringLiteral("The serial port %1 is in use by another program.\n").arg(port) +
           PortAdvice::inUse(failure.devicePath.isEmpty() ? port : failure.devicePath);
}

// Names the folder and the system's error text first, then adds a remedy chosen by the error
// number.
QString lockNotMade(const OpenFailure &failure)
{
    // The folder is cut from the path as text: "/run/lock/LCK..ttyUSB0" gives "/run/lock". The
    // lock file need not exist for that, which matters because it could not be made.
    const QString folder = failure.lockFilePath.isEmpty()
                               ? QStringLiteral("the system's lock folder")
                               : QFileInfo(failure.lockFilePath).path();
    const QString cause = QStringLiteral("The serial port %1 could not be locked:\n"
                                         "no lock file could be made in %2 (%3).\n")
                              .arg(portLabel(failure), folder, qt_error_string(failure.lockErrno));
    switch (failure.lockErrno) {
    case EMFILE:
    case ENFILE:
        return cause + QStringLiteral("Too many files are open. Raise the limit (ulimit -n) or\n"
                                      "close other programs, then open the port again.");
    // A full disk and a used-up quota share one remedy, since making room helps with both.
    case ENOSPC:
    case QuotaUsedUp:
        return cause + QStringLiteral("Make room on the file system that holds %1, then open\n"
                                      "the port again.")
                           .arg(folder);
    case EROFS:
        return cause + QStringLiteral("%1 is on a read-only file system; ask the administrator\n"
                                      "of this computer to make it writable.")
                           .arg(folder);
    // Both numbers mean that the system denied the access, so the remedy is a matter of rights,
    // unlike the read-only file system above.
    case EACCES:
    case EPERM:
        return cause + QStringLiteral("Ask the administrator of this computer to let you make\n"
                                      "files in %1.")
                           .arg(folder);
    }
    // An error number without a remedy of its own still leaves the user with the system's error
    // text, which is already part of the cause.
    return cause;
}

QString lockFileUnusable(const OpenFailure &failure)
{
    // %2 stands twice, once to show the file and once inside the rm command. All three texts go in
    // with a single arg() call, so percent signs in the path are not filled by the text after it.
    return QStringLiteral("The serial port %1 could not be locked: its lock file\n"
                          "  %2\n"
                          "is %3, not a lock that a program keeps.\n"
                          "Remove it (rm '%2') as its owner or the administrator of this "
                          "computer, then open the port again.")
        .arg(portLabel(failure), failure.lockFilePath, failure.lockFileUnusable);
}

QString settingsRefused(const OpenFailure &failure)
{
    return QStringLiteral("%1 did not take the line settings.\n"
                          "Check that it is a serial port.")
        .arg(portLabel(failure));
}

// The name itself may run to thousands of characters: only its start is shown.
QString nameTooLong(const OpenFailure &failure)
{
    constexpr int Shown = 40;
    const QString typed = withoutTrailingColons(failure.portName);
    const QString name = typed.isEmpty() ? failure.devicePath : typed;
    // A name of exactly 40 characters is shown whole; one of 41 is cut to its first 40 and an
    // ellipsis.
    const QString start = name.size() > Shown ? name.left(Shown) + QChar(0x2026) : name;
    // The length counted is that of the whole name without its trailing colons, not of the
    // shortened start. The number goes in first because digits cannot bring in a new place marker;
    // the typed name follows in the last call.
    return QStringLiteral("The port name of %1 characters is too long:\n"
                          "  %2\n"
                          "Type a shorter name or path for the device, for example %3.")
        .arg(name.size())
        .arg(start, PortAdvice::exampleName());
}

QString noPortName()
{
    return QStringLiteral("No port name was given.\n"
                          "Type the name of the port, for example %1, and press Open.")
        .arg(PortAdvice::exampleName());
}

QString badSettings(const OpenFailure &failure)
{
    // The expected form comes from SerialLibrary::LineSettings, so this text follows when that
    // constant changes.
    return QStringLiteral("The connection settings for %1 are not valid.\n"
                          "Write them as speed, parity, data and stop bits: %2.")
        .arg(portLabel(failure), QLatin1String(SerialLibrary::LineSettings));
}

// The fallback for causes without a text of their own. It takes the most exact source there is:
// the system's error number, then the reported error, then "unknown error".
QString other(const OpenFailure &failure)
{
    const QString cause =
        QStringLiteral("The serial port %1 could not be opened").arg(portLabel(failure));
    // Zero means that no error number was recorded; turning it into text would tell the user about
    // an error that did not happen.
    if (failure.posixErrno != 0)
        return cause + QStringLiteral(": %1.").arg(qt_error_string(failure.posixErrno));
    return cause + QStringLiteral(" (%1).").arg(failure.reportedError.isEmpty()
                                                    ? QStringLiteral("unknown error")
                                                    : failure.reportedError);
}

// A port on another computer: the name as typed, or as the library read it.
QString networkPortName(const OpenFailure &failure)
{
    // The library's reading is preferred and the typed name is the substitute. Only one of them is
    // shown, unlike in portLabel().
    return QStringLiteral("\"%1\"").arg(withoutTrailingColons(
        failure.devicePath.isEmpty() ? failure.portName : failure.devicePath));
}

// Adds the detail in brackets on a line of its own, or nothing when it is empty. Callers fill the
// place markers in text beforehand, so percent signs in the detail cannot disturb them.
QString withDetail(const QString &text, const QString &detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral("\n(%1)").arg(detail);
}

// Picks the text by the network problem. networkDetail has two uses here: for some problems it is
// an explanation that withDetail() adds at the end, for the two certificate file problems it is
// the file's name and goes into the sentence itself.
QString network(const OpenFailure &failure)
{
    const QString port = networkPortName(failure);
    // How long an open waits for the far end, in the texts of a server that does not answer.
    const QString seconds = QString::number(SerialLibrary::NetworkOpenTimeoutMs / 1000);
    // Shared by the two certificate file cases, so that both give the same example.
    const QString nameTheCaFile = QStringLiteral("Name the certificate authority's file, for "
                                                 "example ?ca=/home/me/ser2net-ca.pem.");
    // A failure without a recorded network problem is treated as Failed and gets the general text
    // after the switch.
    switch (failure.network.value_or(NetworkProblem::Failed)) {
    case NetworkProblem::BadAddress:
        return QStringLiteral("The network port %1 is not written as the panel reads it.\n"
                              "Write rfc2217://HOST:PORT for ser2net's telnet(rfc2217) accepter "
                              "or socket://HOST:PORT for a raw one; an IPv6 address goes in "
                              "brackets, as rfc2217://[::1]:2000. Add ?ca=FILE for TLS checked "
                              "against the certificate authority in FILE.")
            .arg(port);
    case NetworkProblem::NameNotFound:
        return withDetail(QStringLiteral("The computer named in %1 was not found.\n"
                                         "Check the name, or give its IP address instead.")
                              .arg(port),
                          failure.networkDetail);
    case NetworkProblem::Refused:
        return QStringLiteral("Nobody takes connections at %1.\n"
                              "Check that ser2net runs on that computer, listens on that port "
                              "and on an address this computer can reach (an accepter bound to "
                              "127.0.0.1 takes only connections from its own computer).")
            .arg(port);
    case NetworkProblem::Unreachable:
        return QStringLiteral("The computer of %1 cannot be reached from here.\n"
                              "Check the address and this computer's network connection.")
            .arg(port);
    // Here the connection itself did not come about in time. In the Silent case below it was made,
    // but nothing was received, so the advice turns from the network to the server's settings.
    case NetworkProblem::NoAnswer:
        return QStringLiteral("The computer of %1 did not answer within %2 seconds.\n"
                              "Check that it is on and that no firewall drops the connection.")
            .arg(port, seconds);
    case NetworkProblem::Silent:
        return QStringLiteral("The server at %1 took the connection but said nothing within "
                              "%2 seconds.\n"
                              "A telnet(rfc2217) accepter of ser2net speaks at once; check "
                              "that this port is one, that the server is not hanging, and, "
                              "for an encrypted accepter, add ?tls or ?ca=FILE to the name.")
            .arg(port, seconds);
    case NetworkProblem::ClosedAtOnce:
        return QStringLiteral("The server at %1 closed the connection at once, without a "
                              "word.\n"
                              "Check that the server's port serves a serial device that it "
                              "can open, that this computer may connect, and, for an "
                              "encrypted accepter, add ?tls or ?ca=FILE to the name.")
            .arg(port);
    case NetworkProblem::InUse:
        return QStringLiteral("The port %1 is in use by another client of the server (another "
                              "panel, a trelmo-ctl run, or a terminal program).\n"
                              "Close that one and press Open again.")
            .arg(port);
    // The opposite of the next case: here the server wants encryption that the name did not ask
    // for, there the name asks for it and the server does not respond to the handshake.
    case NetworkProblem::TlsExpected:
        return QStringLiteral("The server at %1 speaks TLS: the connection must be "
                              "encrypted.\n"
                              "Add ?tls to the name (or ?ca=FILE with the certificate "
                              "authority that signed the server's certificate).")
            .arg(port);
    case NetworkProblem::TlsNoAnswer:
        return QStringLiteral("The server at %1 took the connection but did not answer the "
                              "encrypted handshake within %2 seconds.\n"
                              "Check that its accepter is the TLS one (ssl,...); for a plain "
                              "accepter, leave ?tls and ?ca= out of the name.")
            .arg(port, seconds);
    // The file's name and the shared example go in with one arg() call, so a percent sign in the
    // file name cannot shift the other texts.
    case NetworkProblem::CaFileTooLarge:
        return QStringLiteral("The certificate file \"%1\" named in %2 is larger than %3 MB: "
                              "not a file of certificate authorities.\n%4")
            .arg(failure.networkDetail, port, QString::number(SerialLibrary::CaFileMostMb),
                 nameTheCaFile);
    case NetworkProblem::Overrun:
        return QStringLiteral("The server at %1 sent more telnet negotiation than a serial-port "
                              "server does, or stopped taking the panel's answers; the panel "
                              "closed the connection.\n"
                              "Check that the port is ser2net's telnet(rfc2217) accepter.")
            .arg(port);
    case NetworkProblem::NotTelnet:
        return QStringLiteral("%1 did not answer as a telnet server with serial-port control "
                              "(RFC 2217).\n"
                              "For ser2net, give the connection the accepter telnet(rfc2217),"
                              "tcp,...; for a raw accepter, name the port socket://... instead.")
            .arg(port);
    // The speed and format are written into the text and not taken from a constant, so a change of
    // the line settings has to be made here too.
    case NetworkProblem::LineSettingsRefused:
        return withDetail(QStringLiteral("The server of %1 refused the line settings "
                                         "38400 baud, 8 data bits, no parity, 1 stop bit.\n"
                                         "Check that its accepter is telnet(rfc2217) and that "
                                         "its serial port takes that speed.")
                              .arg(port),
                          failure.networkDetail);
    case NetworkProblem::CaFileUnreadable:
        return QStringLiteral("The certificate file \"%1\" named in %2 could not be read, or "
                              "holds no certificate in PEM form.\n%3")
            .arg(failure.networkDetail, port, nameTheCaFile);
    case NetworkProblem::TlsRefused:
        return withDetail(QStringLiteral("The encrypted connection to %1 was refused: the "
                                         "server's certificate did not check out, or the "
                                         "server does not speak TLS.\n"
                                         "Check that ?ca= names the certificate authority that "
                                         "signed the server's certificate, and that the "
                                         "certificate is made out to the host name you typed.")
                              .arg(port),
                          failure.networkDetail);
    case NetworkProblem::SupportMissing:
        return withDetail(QStringLiteral("The network port %1 cannot be opened: the network "
                                         "support of this installation is missing or damaged.\n"
                                         "Reinstall the trelmo-radio package.")
                              .arg(port),
                          failure.networkDetail);
    // Leaves the switch for the general text below, which also serves a value that has no case
    // here.
    case NetworkProblem::Failed:
        break;
    }
    // The system's error text wins over networkDetail. With neither, withDetail() gets an empty
    // string and the message is the one sentence alone.
    return withDetail(QStringLiteral("The network port %1 could not be opened.").arg(port),
                      failure.posixErrno != 0 ? qt_error_string(failure.posixErrno)
                                              : failure.networkDetail);
}

} // namespace

namespace OpenFailureText {

QString text(const OpenFailure &failure)
{
    return QLatin1String(FirstLine) + QStringLiteral("\n\n") + details(failure);
}

// Each cause with a case of its own returns at once. Other, and a value that has no case here,
// falls through to other(), so the message is not left without a cause.
QString details(const OpenFailure &failure)
{
    switch (failure.cause) {
    case OpenFailureCause::NoPortName:
        return noPortName();
    case OpenFailureCause::BadSettings:
        return badSettings(failure);
    case OpenFailureCause::DeviceMissing:
        return deviceMissing(failure);
    case OpenFailureCause::NoPermission:
        return noPermission(failure);
    case OpenFailureCause::PortInUse:
        return portInUse(failure);
    case OpenFailureCause::SettingsRefused:
        return settingsRefused(failure);
    case OpenFailureCause::NameTooLong:
        return nameTooLong(failure);
    case OpenFailureCause::LockNotMade:
        return lockNotMade(failure);
    case OpenFailureCause::LockFileUnusable:
        return lockFileUnusable(failure);
    case OpenFailureCause::Network:
        return network(failure);
    case OpenFailureCause::Other:
        break;
    }
    return other(failure);
}

} // namespace OpenFailureText
