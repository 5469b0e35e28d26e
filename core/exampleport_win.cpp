#include "portadvice.h"

// A number Windows commonly gives a USB adapter.
QString PortAdvice::exampleName()
{
    return QStringLiteral("COM3");
}
