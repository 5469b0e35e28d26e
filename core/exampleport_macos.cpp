#include "portadvice.h"

// A USB adapter's call-out device.
QString PortAdvice::exampleName()
{
    return QStringLiteral("/dev/cu.usbserial-1410");
}
