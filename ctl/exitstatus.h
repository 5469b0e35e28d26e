#pragma once

// What trelmo-ctl gives back to the shell or script that started it.
enum class ExitStatus {
    Ok = 0,
    // The receiver left a reply line out within the read time-out; every byte went out all
    // the same.
    NoAnswer = 1,
    // Bad usage, or a file that is bad, cannot be read or cannot be written.
    BadInput = 2,
    // The serial port could not be opened.
    PortNotOpened = 3,
    // The serial port went away (an adapter pulled out) before the command was over.
    PortLost = 4,
};
