#include "portadvice.h"

// Where the system has no group for serial ports and no tool to name a port's holder.
namespace PortAdvice {

QString noPermission()
{
    return QStringLiteral("Ask the administrator of this computer for access to it.");
}

QString inUse(const QString &)
{
    return QStringLiteral("Close that program, then open the port again.");
}

} // namespace PortAdvice
