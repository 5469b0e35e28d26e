#include "openerror.h"

// Windows answers "access denied" for a port that another program holds.
OpenFailureCause OpenError::causeOfPermissionError()
{
    return OpenFailureCause::PortInUse;
}
