/*
 * Takes a port name apart from left to right: the scheme's prefix is cut off, one pattern splits
 * the rest into host, port and options, and the first part that does not fit makes the whole name
 * invalid.
 */
#include "networkaddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool readOptions(const QString &text, NetworkAddress &address)
{
    // Splitting an empty text would give one empty option, which the loop refuses, as it does for
    // "tls&".
    if (text.isEmpty())
        return true;
    for (const QString &option : text.split(QLatin1Char('&'))) {
        if (option.compare(QLatin1String("tls"), Qt::CaseInsensitive) == 0) {
            address.tls = true;
        } else if (option.startsWith(QLatin1String("ca="), Qt::CaseInsensitive) &&
                   option.size() > 3) {
            // A file alone turns encryption on; "ca=" without a name is refused.
            address.tls = true;
            address.caFile = option.mid(3);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool NetworkAddress::isNetworkName(const QString &name)
{
    return NetworkPortName::isNetworkName(name);
}

std::optional<NetworkAddress> NetworkAddress::parse(const QString &name)
{
    const NetworkPortName::Scheme *scheme = NetworkPortName::schemeOf(name);
    if (!scheme)
        return std::nullopt;
    // "[fe80::2%eth0]:4000?tls" fills captures 1, 3 and 4; a host without brackets fills 2 and
    // cannot hold a colon.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        R"((?:\[([0-9A-Fa-f:.]+(?:%[^\[\]%:/?&\s]+)?)\]|([^\[\]:/?&\s]+)):([0-9]{1,5})(?:\?(.*))?)"));
    const QRegularExpressionMatch match = pattern.match(name.mid(int(qstrlen(scheme->prefix))));
    if (!match.hasMatch())
        return std::nullopt;
    NetworkAddress address;
    address.protocol = scheme->protocol;
    const bool bracketed = match.capturedLength(1) > 0;
    address.host = bracketed ? match.captured(1) : match.captured(2);
    if (bracketed && QHostAddress(address.host).protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const uint port = match.captured(3).toUInt();
    // Five digits reach 99999, and 65536 would wrap to 0 in a quint16.
    if (port < 1 || port > 65535)
        return std::nullopt;
    address.port = quint16(port);
    if (!readOptions(match.captured(4), address))
        return std::nullopt;
    return address;
}
