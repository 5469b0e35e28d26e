#pragma once

#include <QString>

// The schemes that name a serial port on another computer, and how each is spoken: the one
// place that tells a network port's name from a serial port's.
namespace NetworkPortName {

enum class Protocol {
    // Telnet with the serial-port control of RFC 2217: the panel sets the far line.
    Telnet,
    // The bytes as they are, for a server whose line is set on its side.
    Raw,
};

struct Scheme
{
    const char *prefix;
    Protocol protocol;
};

inline constexpr Scheme Schemes[] = {
    {"rfc2217://", Protocol::Telnet},
    {"socket://", Protocol::Raw},
};

// The scheme the name starts with, in any case; nullptr for any other name.
inline const Scheme *schemeOf(const QString &name)
{
    for (const Scheme &scheme : Schemes) {
        if (name.startsWith(QLatin1String(scheme.prefix), Qt::CaseInsensitive))
            return &scheme;
    }
    return nullptr;
}

inline bool isNetworkName(const QString &name)
{
    return schemeOf(name) != nullptr;
}

} // namespace NetworkPortName
