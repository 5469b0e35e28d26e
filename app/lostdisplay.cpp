#include "lostdisplay.h"

#include "form1.h"

#include <cstdlib>

namespace {

Form1 *windowToSave = nullptr;

void saveAtExit()
{
    if (windowToSave && !windowToSave->isShutDown())
        windowToSave->shutDownWithoutDisplay();
}

} // namespace

SaveOnLostDisplay::SaveOnLostDisplay(Form1 &window)
{
    static const bool registered = std::atexit(saveAtExit) == 0;
    if (registered)
        windowToSave = &window;
}

SaveOnLostDisplay::~SaveOnLostDisplay()
{
    windowToSave = nullptr;
}
