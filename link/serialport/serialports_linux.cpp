#include "serialports.h"

#include "connectstring.h"

#include <QFileInfo>

// The system lists a UART it knows of also where no device file stands for it, as in a
// container; a name such as "pts/3" would be taken for a path in the current folder.
std::optional<QString> SerialPorts::typedName(const SystemPort &port)
{
    if (!QFileInfo::exists(port.device))
        return std::nullopt;
    return ConnectString::deviceOfName(port.name) == port.device ? port.name : port.device;
}

QList<PortEntry> SerialPorts::systemStableNames(const QHash<QString, QString> &deviceDescriptions)
{
    return stableNames(QStringLiteral("/dev/serial/by-id"), deviceDescriptions);
}
