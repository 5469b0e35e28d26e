#pragma once

#include "portstate.h"

#include <QString>

// The names under which a running panel lets scripts in over the user's session bus, written
// once for the panel and for trelmo-ctl: the interface, the object, the errors, and the bus
// name of the panel that holds a port.
namespace PanelBus {

inline constexpr char Interface[] = "org.trelmo.Radio.Panel";
inline constexpr char ObjectPath[] = "/org/trelmo/Radio/Panel";
// A panel that holds a port owns this prefix followed by the port's device, escaped.
inline constexpr char ServicePrefix[] = "org.trelmo.Radio.Port.";

// The window was closing: the command was not carried out, nothing was sent.
inline constexpr char ClosingError[] = "org.trelmo.Radio.Error.Closing";
// The panel's port was not open when the command's turn came: nothing was sent.
inline constexpr char PortNotOpenError[] = "org.trelmo.Radio.Error.PortNotOpen";

// How a command that went out ended, as a method gives it back.
inline constexpr char Answered[] = "answered";
inline constexpr char NoReply[] = "no-reply";
inline constexpr char PortLost[] = "port-lost";
inline constexpr char Stopped[] = "stopped";

// The name is that of a port on another computer (rfc2217://, socket://).
bool isNetworkPort(const QString &portName);
// The device a port name opens, links resolved, or a network port's name as it stands; the
// same for every name of one port ("ttyUSB0", "/dev/ttyUSB0", a link to it).
QString deviceOf(const QString &portName);
// The bus name of the panel that holds the port: ServicePrefix and the device, each byte
// that a bus name cannot hold written as _ and two hex digits ("/dev/ttyUSB0" gives
// "org.trelmo.Radio.Port._2fdev_2fttyUSB0"). Empty when the name would be longer than a bus
// name may be.
QString serviceOf(const QString &portName);
// The bus property that holds a receiver property's value: "Volume", "FmMuteRate".
QString propertyMember(int property);
// "answering", "no-reply", "gone", "not-open".
QString portStateName(PortState state);

} // namespace PanelBus
