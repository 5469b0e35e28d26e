#pragma once

#include "networkportname.h"

#include <QString>
#include <optional>

// A serial port on another computer, named like rfc2217://HOST:PORT or socket://HOST:PORT.
// HOST is a name, an IPv4 address or an IPv6 address in brackets; a link-local IPv6 address
// names its zone (the network interface) after a '%', as in [fe80::2%eth0]. Options follow a '?',
// joined by '&': "tls" for an encrypted connection checked against the system's
// certificates, "ca=FILE" for one checked against the certificate authority in FILE alone.
struct NetworkAddress
{
    using Protocol = NetworkPortName::Protocol;

    Protocol protocol = Protocol::Telnet;
    QString host;
    quint16 port = 0;
    bool tls = false;
    QString caFile;

    // Whether the port name is meant as a network port: it starts with one of the schemes.
    static bool isNetworkName(const QString &name);
    // Empty when the name is not a network port's name as above.
    static std::optional<NetworkAddress> parse(const QString &name);
};
