#include "connectstring.h"

QString ConnectString::numberedDevice(uint number)
{
    return QStringLiteral("COM%1").arg(number);
}

// Windows opens a port by its own name.
QString ConnectString::deviceOfName(const QString &name)
{
    return name;
}
