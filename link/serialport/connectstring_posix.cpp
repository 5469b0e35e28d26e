#include "connectstring.h"

// COM1 is the first UART, /dev/ttyS0.
QString ConnectString::numberedDevice(uint number)
{
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

QString ConnectString::deviceOfName(const QString &name)
{
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}
