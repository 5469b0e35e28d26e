#include "lowlatency.h"

// Only Linux has a low-latency flag to ask for; elsewhere the driver does as it does.
bool LowLatency::request(int)
{
    return false;
}

void LowLatency::giveBack(int) {}
