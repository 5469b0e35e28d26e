#include "serialports.h"

// The system's own port names ("COM3", "cu.usbserial-1420") open the port.
std::optional<QString> SerialPorts::typedName(const SystemPort &port)
{
    return port.name;
}

// Only udev on Linux keeps stable names for serial ports.
QList<PortEntry> SerialPorts::systemStableNames(const QHash<QString, QString> &)
{
    return {};
}
