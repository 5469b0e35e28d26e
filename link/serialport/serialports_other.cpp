#include "serialports.h"

// Only udev on Linux keeps stable names for serial ports.
QList<PortEntry> SerialPorts::systemStableNames(const QHash<QString, QString> &)
{
    return {};
}
