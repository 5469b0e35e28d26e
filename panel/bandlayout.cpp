/*
 * Holds the two fixed tables of places, sizes and control names that describe the FM and the AM
 * frame. The memory button's place counts from the corner of its frame, not of the window, as the
 * button is the frame's child.
 */
#include "bandlayout.h"

const BandLayout &BandLayout::of(Band band)
{
    // Both tables are built on the first call and last until the program ends, so callers may keep
    // the reference.
    static const BandLayout fm{
        .band = Band::FM,
        .frameName = "Frame1",
        .caption = " FM ",
        .frame = {.left = 240, .top = 480, .width = 4455, .height = 8775},
        .numberLabel = {.name = "Label1", .left = 240, .width = 375, .height = 375},
        .frequencyBox = {.name = "Text1", .left = 600, .width = 1095, .height = 285},
        .tuneButton = {.name = "Command1", .left = 1920, .width = 735, .height = 255},
        .nameBox = {.name = "Text2", .left = 2880, .width = 1095, .height = 285},
        .memoryButtonName = "Command3",
        .memoryButton = {.left = 240, .top = 5280, .width = 1935, .height = 375},
    };
    // This frame starts 225 units right of the FM frame, whose edge is at 240 + 4455 = 4695.
    static const BandLayout am{
        .band = Band::AM,
        .frameName = "Frame2",
        .caption = " AM ",
        .frame = {.left = 4920, .top = 480, .width = 4215, .height = 8775},
        .numberLabel = {.name = "Label2", .left = 240, .width = 255, .height = 255},
        .frequencyBox = {.name = "Text3", .left = 600, .width = 735, .height = 285},
        .tuneButton = {.name = "Command2", .left = 1560, .width = 615, .height = 255},
        .nameBox = {.name = "Text4", .left = 2400, .width = 1335, .height = 285},
        .memoryButtonName = "Command4",
        .memoryButton = {.left = 240, .top = 5280, .width = 1815, .height = 375},
    };
    return band == Band::FM ? fm : am;
}
