#pragma once

class PanelWindow;

// When the connection to the X server breaks (the server gone, a logout), Qt ends the program
// at once with exit(1), from inside the event loop; a close event never comes. exit() runs
// the handlers registered with atexit(), and the one this registers saves what the window
// holds, without asking: nothing can be shown any more. While it lives, window is saved so.
class SaveOnLostDisplay
{
public:
    explicit SaveOnLostDisplay(PanelWindow &window);
    ~SaveOnLostDisplay();
    SaveOnLostDisplay(const SaveOnLostDisplay &) = delete;
    SaveOnLostDisplay &operator=(const SaveOnLostDisplay &) = delete;
};
