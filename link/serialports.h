#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One serial port as a user would type it, and what it is.
struct PortEntry
{
    QString name;
    QString description;

    bool operator==(const PortEntry &other) const
    {
        return name == other.name && description == other.description;
    }
};

// The serial ports the system has right now, for the port box's suggestions and for
// trelmo-ctl's list.
namespace SerialPorts {

// Sorted by name (ttyUSB2 before ttyUSB10); on Linux followed by the stable names in
// /dev/serial/by-id.
QList<PortEntry> available();
// The links in folder, each named by its full path and described by the device it points to:
// by that device's own description (deviceDescriptions, keyed by the device's file name, for
// example the adapter's product name) where it has one.
QList<PortEntry> stableNames(const QString &folder,
                             const QHash<QString, QString> &deviceDescriptions = {});
// ttyUSB2 before ttyUSB10, whatever the user's locale.
void sortByName(QList<PortEntry> &entries);
// Whether port name a sorts before b, in the same order.
bool nameBefore(const QString &a, const QString &b);

} // namespace SerialPorts
