/*
 * Points an exit handler at the window to save.
 */
#include "lostdisplay.h"

#include "panelwindow.h"

#include <cstdlib>

namespace {

PanelWindow *windowToSave = nullptr;

void saveAtExit()
{
    if (windowToSave && !windowToSave->isShutDown())
        windowToSave->shutDownWithoutDisplay();
}

} // namespace

SaveOnLostDisplay::SaveOnLostDisplay(PanelWindow &window)
{
    // An atexit handler cannot be taken back, so one is registered per process and a null
    // windowToSave disarms it.
    static const bool registered = std::atexit(saveAtExit) == 0;
    if (registered)
        windowToSave = &window;
}

SaveOnLostDisplay::~SaveOnLostDisplay()
{
    windowToSave = nullptr;
}
