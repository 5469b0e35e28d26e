#include "bandlayout.h"

const BandLayout &BandLayout::fm()
{
    static const BandLayout layout{
        Band::FM,
        "Frame1",
        " FM ",
        {240, 480, 4455, 8775},
        "Label1",
        "Text1",
        "Command1",
        "Text2",
        "Command3",
        {240, 375, 375},
        {600, 1095, 285},
        {1920, 735, 255},
        {2880, 1095, 285},
        {240, 5280, 1935, 375},
        64000,
    };
    return layout;
}

const BandLayout &BandLayout::am()
{
    static const BandLayout layout{
        Band::AM,
        "Frame2",
        " AM ",
        {4920, 480, 4215, 8775},
        "Label2",
        "Text3",
        "Command2",
        "Text4",
        "Command4",
        {240, 255, 255},
        {600, 735, 285},
        {1560, 615, 255},
        {2400, 1335, 285},
        {240, 5280, 1815, 375},
        149,
    };
    return layout;
}
