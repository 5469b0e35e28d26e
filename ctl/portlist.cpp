/*
 * Collects the system's serial ports into records, hangs the links of a folder on the ports whose
 * device they resolve to, and lays the records out as text. Sorting comes before the links are
 * attached, so the system's ports stand in nameBefore order and links without a listed port follow
 * at the end. The text is made from the records alone, without asking the system again.
 */
#include "portlist.h"

#include "portidentity.h"
#include "serialports.h"

#include <QFileInfo>

#include <algorithm>

namespace PortList {

namespace {

// Pads with zeros to four digits, in lower case: 0x403 gives "0403".
QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// An empty value leaves no line at all. The negative width pads the label on the right to 14
// places, so that the values stand in one column.
void addLine(QString &out, const char *label, const QString &value)
{
    if (!value.isEmpty())
        out += QStringLiteral("    %1 %2\n").arg(QLatin1String(label), -14).arg(value);
}

} // namespace

QList<PortDetails> fromSystem(const QString &stableFolder)
{
    QList<PortDetails> ports;
    for (const SystemPort &system : PortIdentity::systemPorts()) {
        PortDetails port;
        port.name = system.name;
        port.device = system.device;
        port.description = system.description;
        port.manufacturer = system.manufacturer;
        port.serialNumber = system.serialNumber;
        port.vendorId = system.vendorId;
        port.productId = system.productId;
        ports.append(port);
    }
    // The order of the port box's suggestions.
    std::sort(ports.begin(), ports.end(), [](const PortDetails &a, const PortDetails &b) {
        return SerialPorts::nameBefore(a.name, b.name);
    });
    attachStableNames(ports, stableFolder);
    return ports;
}

void attachStableNames(QList<PortDetails> &ports, const QString &folder)
{
    for (const PortEntry &link : SerialPorts::stableNames(folder)) {
        // Empty when the link leads nowhere. The test for that below keeps such a link from
        // matching a port whose own device does not resolve either, since two empty paths compare
        // equal.
        const QString target = QFileInfo(link.name).canonicalFilePath();
        bool attached = false;
        for (PortDetails &port : ports) {
            if (!target.isEmpty() && QFileInfo(port.device).canonicalFilePath() == target) {
                port.stableNames << link.name;
                attached = true;
            }
        }
        // The new entry takes part in the search for the links after it: a second link to the same
        // unlisted device becomes a stable name of this entry. A dangling link gets an entry with
        // an empty device.
        if (!attached) {
            PortDetails lone;
            lone.name = link.name;
            lone.device = target;
            lone.description = link.description;
            ports.append(lone);
        }
    }
}

QString text(const QList<PortDetails> &ports)
{
    QString out;
    for (const PortDetails &port : ports) {
        out += port.name;
        if (!port.device.isEmpty() && port.device != port.name)
            out += QStringLiteral("  ") + port.device;
        out += QLatin1Char('\n');
        addLine(out, "description", port.description);
        addLine(out, "manufacturer", port.manufacturer);
        if (port.vendorId || port.productId)
            addLine(out, "usb id",
                    (port.vendorId ? hex4(*port.vendorId) : QStringLiteral("????")) +
                        QLatin1Char(':') +
                        (port.productId ? hex4(*port.productId) : QStringLiteral("????")));
        addLine(out, "serial number", port.serialNumber);
        for (const QString &stable : port.stableNames)
            addLine(out, "stable name", stable);
    }
    return out;
}

} // namespace PortList
