/*
 * Reads QSerialPort's permission error as missing rights, not as a held port.
 */
#include "openerror.h"

OpenFailureCause OpenError::causeOfPermissionError()
{
    return OpenFailureCause::NoPermission;
}
