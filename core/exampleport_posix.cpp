#include "portadvice.h"

// A USB adapter under Linux and the BSDs.
QString PortAdvice::exampleName()
{
    return QStringLiteral("ttyUSB0");
}
