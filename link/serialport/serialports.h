#pragma once

#include "portentry.h"
#include "portidentity.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The serial ports the system has right now, for the port box's suggestions and for
// trelmo-ctl's list.
namespace SerialPorts {

// Sorted by name (ttyUSB2 before ttyUSB10); on Linux followed by the stable names in
// /dev/serial/by-id.
QList<PortEntry> available();
// The ports the system lists, sorted, each by the name that opens it when typed into the port
// box; a port the system lists without a device to open (a container's /dev) is left out.
QList<PortEntry> typeable(const QList<SystemPort> &ports);
// The name that opens port when typed; none when there is no device to open.
std::optional<QString> typedName(const SystemPort &port);
// The links in folder, each named by its full path and described by the device it points to:
// by that device's own description (deviceDescriptions, keyed by the device's file name, for
// example the adapter's product name) where it has one.
QList<PortEntry> stableNames(const QString &folder,
                             const QHash<QString, QString> &deviceDescriptions = {});
// The stable names the system gives its serial ports, where it has them: on Linux the links
// in /dev/serial/by-id.
QList<PortEntry> systemStableNames(const QHash<QString, QString> &deviceDescriptions);
// ttyUSB2 before ttyUSB10, whatever the user's locale.
void sortByName(QList<PortEntry> &entries);
// Whether port name a sorts before b, in the same order.
bool nameBefore(const QString &a, const QString &b);

} // namespace SerialPorts
