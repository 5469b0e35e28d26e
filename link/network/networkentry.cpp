// The entry point of the network module: the serial library loads it at the first open of a
// port on another computer.

#include "networkmodule.h"
#include "networktransport.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT Transport *trelmo_network_transport(WaitPass &waitPass, int openTimeoutMs)
{
    return new NetworkTransport(waitPass, openTimeoutMs);
}

static_assert(std::is_same_v<decltype(&trelmo_network_transport), NetworkModule::Entry>);
