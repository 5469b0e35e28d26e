#pragma once

// Asks a serial driver to pass received bytes on at once instead of holding them for its
// latency timer (a USB adapter holds them up to 16 ms by default), and gives the driver its
// flags back afterwards. On Linux this is the low-latency bit of the serial flags; a driver
// that has no serial flags (a pseudo-terminal's) refuses, and nothing is changed. Elsewhere
// nothing is asked.
namespace LowLatency {

// Gives true when the bit was clear and the driver took it, so that it must be given back.
bool request(int fd);
// Clears the bit again; a device that has gone meanwhile is left alone.
void giveBack(int fd);

} // namespace LowLatency
