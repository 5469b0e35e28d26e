#pragma once

#include "layoutunit.h"
#include "receiverproperties.h"

#include <QString>

// Where the slider row of one receiver property stands and what its controls are named. Rows
// come in the order of the receiver's property numbers: the volume row on the window itself,
// then eight rows in the FM frame and eight in the AM frame, top to bottom.
struct SliderRow
{
    const char *captionName;
    const char *valueName;
    int captionWidth;
    int valueWidth;

    static const SliderRow &of(int property);
    // HScroll1 to HScroll16 send the property of their own number; the volume slider is the
    // seventeenth.
    static QString sliderName(int property);

    static Place captionPlace(int property);
    static Place sliderPlace(int property);
    static Place valuePlace(int property);
};
