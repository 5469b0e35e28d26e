/*
 * Lists udev's links through stableNames(); a missing folder gives an empty list.
 */
#include "serialports.h"

QList<PortEntry> SerialPorts::systemStableNames(const QHash<QString, QString> &deviceDescriptions)
{
    return stableNames(QStringLiteral("/dev/serial/by-id"), deviceDescriptions);
}
