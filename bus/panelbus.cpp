/*
 * Turns port names and property numbers into the names used on the bus. A port name is first
 * parsed as a connect string; that gives the device, and the device's UTF-8 bytes give the escaped
 * bus name, so two names that resolve to one device lead to the same service.
 */
#include "panelbus.h"

#include "codepage.h"
#include "connectstring.h"
#include "portlock.h"
#include "propertynames.h"
#include "seriallibrary.h"

namespace PanelBus {

namespace {

// The longest name a message bus takes.
constexpr qsizetype MaxBusNameLength = 255;

std::optional<ConnectString> parsed(const QString &portName)
{
    return ConnectString::parse(CodePage::fromUnicode(SerialLibrary::connectString(portName)));
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool isNetworkPort(const QString &portName)
{
    const std::optional<ConnectString> settings = parsed(portName);
    return settings && settings->network;
}

QString deviceOf(const QString &portName)
{
    const std::optional<ConnectString> settings = parsed(portName);
    if (!settings)
        return portName;
    return settings->network ? settings->devicePath : PortLock::devicePath(settings->devicePath);
}

QString serviceOf(const QString &portName)
{
    QString name = QLatin1String(ServicePrefix);
    const QByteArray device = deviceOf(portName).toUtf8();
    for (qsizetype i = 0; i < device.size(); ++i) {
        // An underscore is escaped too, as _5f, so it cannot be mistaken for the start of an
        // escape; a leading 9 becomes _39.
        const char c = device.at(i);
        // An element of a bus name must not begin with a digit.
        if (isLetterOrDigit(c) && !(i == 0 && c >= '0' && c <= '9'))
            name += QLatin1Char(c);
        else
            name += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    // The prefix takes 22 characters, which leaves 233 for the device, and an escaped byte uses
    // three of them.
    if (device.isEmpty() || name.size() > MaxBusNameLength)
        return {};
    return name;
}

QString propertyMember(int property)
{
    QString member;
    bool upper = true;
    // Any other character is dropped and raises the letter after it, so "fm mute rate" would give
    // "FmMuteRate".
    for (const QChar c : PropertyNames::nameOf(property)) {
        if (!c.isLetterOrNumber()) {
            upper = true;
            continue;
        }
        member += upper ? c.toUpper() : c;
        upper = false;
    }
    return member;
}

QString portStateName(PortState state)
{
    switch (state) {
    case PortState::Answering:
        return QStringLiteral("answering");
    case PortState::NoReply:
        return QStringLiteral("no-reply");
    case PortState::Gone:
        return QStringLiteral("gone");
    case PortState::NotOpen:
        break;
    }
    return QStringLiteral("not-open");
}

} // namespace PanelBus
