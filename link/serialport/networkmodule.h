#pragma once

#include <QString>

#include <memory>

class Transport;
class WaitPass;
struct OpenFailure;

// Ports on another computer come from the network module (link/network/), loaded at the first
// open of such a port: a run on a serial port of this computer never loads Qt Network.
namespace NetworkModule {

// What the module gives: a transport that waits on the network as the library waits on the
// line, through waitPass, and opens within openTimeoutMs.
using Entry = Transport *(*)(WaitPass &waitPass, int openTimeoutMs);
inline constexpr char EntryPoint[] = "trelmo_network_transport";

// A network port's transport; nothing when the module cannot be loaded, with *failure saying
// so for the port devicePath.
std::unique_ptr<Transport> transport(WaitPass &waitPass, int openTimeoutMs,
                                     const QString &devicePath, OpenFailure *failure);

} // namespace NetworkModule
