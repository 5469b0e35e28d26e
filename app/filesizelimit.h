#pragma once

// Under a file-size limit, a write beyond it sends SIGXFSZ, which ends the program at once: a
// warning to a standard error that is a long log file would take the station lists with it
// before they are saved. Ignored, such a write fails like any other, and a save that fails so
// says why.
namespace FileSizeLimit {

// Lets a write beyond the limit fail instead of ending the program; nothing to do where the
// system sends no such signal.
void letWritesFail();

} // namespace FileSizeLimit
