#pragma once

// trelmo-ctl's standard input, output and error as the system hands them over.
namespace StandardStreams {

// A standard stream that was closed when the program started keeps its number taken, so that
// no file or port opened later lands there and gets what was meant for the stream; a write to
// it (or a read) then fails and is reported.
void holdClosed();
// Standard output is a terminal, where a memory run may show its progress.
bool outputIsTerminal();

} // namespace StandardStreams
