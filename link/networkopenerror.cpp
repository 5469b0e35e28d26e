/*
 * Turns a failed opening of a network port into text for the user: what went wrong, then in most
 * cases what to check or write instead. The failure's recorded problem selects the message, the
 * quoted port name goes into it, and for some problems a further detail follows in parentheses on
 * its own line. A separate hint looks only at the typed name and needs no failure. Nothing here
 * opens a port or keeps state between calls, apart from one pattern built once.
 */
#include "networkopenerror.h"

#include "networkaddress.h"
#include "openerror.h"

#include <QRegularExpression>

namespace {

QString nameOf(const OpenFailure &failure)
{
    QString name = failure.devicePath.isEmpty() ? failure.portName : failure.devicePath;
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return QStringLiteral("\"%1\"").arg(name);
}

// The detail is filled into its own short literal and then appended, so a percent sign in the
// finished text or in the detail is not taken for a placeholder. An empty detail adds no empty
// parentheses.
QString withDetail(const QString &text, const QString &detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral("\n(%1)").arg(detail);
}

} // namespace

namespace NetworkOpenError {

QString details(const OpenFailure &failure)
{
    const QString port = nameOf(failure);
    // A failure without a recorded network problem is treated as Failed and gets the general text
    // at the end.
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
    // The seconds come from the timeout constant, so the message follows a change of it; the
    // whole-number division drops any part of a second.
    case NetworkProblem::NoAnswer:
        return QStringLiteral("The computer of %1 did not answer within %2 seconds.\n"
                              "Check that it is on and that no firewall drops the connection.")
            .arg(port)
            .arg(NetworkAddress::OpenTimeoutMs / 1000);
    case NetworkProblem::NotTelnet:
        return QStringLiteral("%1 did not answer as a telnet server with serial-port control "
                              "(RFC 2217).\n"
                              "For ser2net, give the connection the accepter telnet(rfc2217),"
                              "tcp,...; for a raw accepter, name the port socket://... instead.")
            .arg(port);
    case NetworkProblem::LineSettingsRefused:
        return withDetail(QStringLiteral("The server of %1 refused the line settings "
                                         "38400 baud, 8 data bits, no parity, 1 stop bit.\n"
                                         "Check that its accepter is telnet(rfc2217) and that "
                                         "its serial port takes that speed.")
                              .arg(port),
                          failure.networkDetail);
    // Here networkDetail is the certificate file's name and belongs inside the sentence. Both
    // values go into one arg() call, so a file name that contains "%2" stays as it is.
    case NetworkProblem::CaFileUnreadable:
        return QStringLiteral("The certificate file \"%1\" named in %2 could not be read, or "
                              "holds no certificate in PEM form.\n"
                              "Name the certificate authority's file, for example "
                              "?ca=/home/me/ser2net-ca.pem.")
            .arg(failure.networkDetail, port);
    case NetworkProblem::TlsRefused:
        return withDetail(QStringLiteral("The encrypted connection to %1 was refused: the "
                                         "server's certificate did not check out, or the "
                                         "server does not speak TLS.\n"
                                         "Check that ?ca= names the certificate authority that "
                                         "signed the server's certificate, and that the "
                                         "certificate is made out to the host name you typed.")
                              .arg(port),
                          failure.networkDetail);
    // Leaves the switch for the general text, as does any value without a case of its own.
    case NetworkProblem::Failed:
        break;
    }
    // A system error number, when there is one, takes precedence over networkDetail as the
    // explanation.
    return withDetail(QStringLiteral("The network port %1 could not be opened.").arg(port),
                      failure.posixErrno != 0 ? qt_error_string(failure.posixErrno)
                                              : failure.networkDetail);
}

// Returns an empty string when the typed name does not look like a host and port.
QString hintForHostAndPort(const QString &typed)
{
    static const QRegularExpression hostAndPort(QRegularExpression::anchoredPattern(
        R"((?:\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9][A-Za-z0-9.-]*):[0-9]{1,5})"));
    QString name = typed;
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (!hostAndPort.match(name).hasMatch())
        return {};
    return QStringLiteral("For a port on another computer, write rfc2217://%1 (ser2net's "
                          "telnet(rfc2217) accepter) or socket://%1 (a raw accepter).")
        .arg(name);
}

} // namespace NetworkOpenError
