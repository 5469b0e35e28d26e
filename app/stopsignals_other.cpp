#include "stopsignals.h"

// No stop signals here: the window closes by its close box alone.
void closeOnStopSignals(QWidget &) {}

bool stopSignalArrived()
{
    return false;
}
