/*
 * Gathers the port names a user can pick, each with a description. One reading of the system's
 * ports serves twice: typeable() turns it into names that open a port, and its descriptions, keyed
 * by port name, label the stable links. The two lists are sorted separately, so links stay behind
 * the ports.
 */
#include "serialports.h"

#include "portidentity.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace SerialPorts {

// Port names are not words of the user's language, and the C locale of a bare session would
// compare them character by character.
bool nameBefore(const QString &a, const QString &b)
{
    // Built at the first comparison and kept, since one sort compares many pairs.
    static const QCollator collator = [] {
        QCollator numeric{QLocale(QLocale::English)};
        numeric.setNumericMode(true);
        return numeric;
    }();
    return collator.compare(a, b) < 0;
}

void sortByName(QList<PortEntry> &entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const PortEntry &a, const PortEntry &b) { return nameBefore(a.name, b.name); });
}

QList<PortEntry> available()
{
    QList<PortEntry> entries;
    QHash<QString, QString> descriptions;
    const QList<SystemPort> ports = PortIdentity::systemPorts();
    for (const SystemPort &port : ports)
        descriptions.insert(port.name, port.description);
    entries = typeable(ports);
    entries.append(systemStableNames(descriptions));
    return entries;
}

QList<PortEntry> typeable(const QList<SystemPort> &ports)
{
    QList<PortEntry> entries;
    for (const SystemPort &port : ports) {
        if (const std::optional<QString> name = typedName(port))
            entries.append({*name, port.description});
    }
    sortByName(entries);
    return entries;
}

QList<PortEntry> stableNames(const QString &folder,
                             const QHash<QString, QString> &deviceDescriptions)
{
    QList<PortEntry> entries;
    // Without QDir::System, links to device files would be left out; a missing folder gives an
    // empty list.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.isDir())
            continue;
        QString description;
        if (link.isSymLink()) {
            // The bare file name is the key: a link to ../../ttyUSB0 looks up "ttyUSB0" and gives
            // "stable name of ttyUSB0" when no description is found.
            const QString device = QFileInfo(link.symLinkTarget()).fileName();
            const QString ownDescription = deviceDescriptions.value(device);
            description = ownDescription.isEmpty()
                              ? QStringLiteral("stable name of %1").arg(device)
                              : QStringLiteral("%1 on %2").arg(ownDescription, device);
        }
        // The link's own path, not its target's, stays valid when the adapter gets another number.
        entries.append({link.absoluteFilePath(), description});
    }
    sortByName(entries);
    return entries;
}

} // namespace SerialPorts
