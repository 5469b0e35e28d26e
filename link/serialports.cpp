/*
 * Builds the list of serial ports to choose from, each with a name and a description. available()
 * asks Qt for the system's ports and sorts them; on Linux it then adds the links that
 * stableNames() finds. Each part is sorted by itself, so the links stay together at the end.
 */
#include "serialports.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSerialPortInfo>

#include <algorithm>

namespace SerialPorts {

// Port names are not words of the user's language, and the C locale of a bare session would
// compare them character by character.
void sortByName(QList<PortEntry> &entries)
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    std::sort(entries.begin(), entries.end(), [&](const PortEntry &a, const PortEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

QList<PortEntry> available()
{
    QList<PortEntry> entries;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        entries.append({port.portName(), port.description()});
    sortByName(entries);
#ifdef Q_OS_LINUX
    entries.append(stableNames(QStringLiteral("/dev/serial/by-id")));
#endif
    return entries;
}

QList<PortEntry> stableNames(const QString &folder)
{
    QList<PortEntry> entries;
    // QDir lists device nodes, and links to them, only when the System flag is set.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        // isDir() follows links, so a link that leads to a folder is skipped as well.
        if (link.isDir())
            continue;
        QString description;
        if (link.isSymLink())
            description =
                QStringLiteral("stable name of %1").arg(QFileInfo(link.symLinkTarget()).fileName());
        entries.append({link.absoluteFilePath(), description});
    }
    sortByName(entries);
    return entries;
}

} // namespace SerialPorts
