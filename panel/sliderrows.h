#pragma once

#include "layoutunit.h"
#include "receiverproperties.h"

// Where the slider row of one receiver property stands and what its controls are named: the
// volume row on the window itself, then the rows of each band's frame, top to bottom in the
// order of the property table. The table is keyed by the property; that every property has
// its row, at its place and in its group, is checked as the panel is compiled.
struct SliderRow
{
    int property;
    // The frame the row stands in; it must be the property's own group.
    ReceiverProperty::Group group;
    const char *sliderName;
    const char *captionName;
    int captionWidth;
    const char *valueName;
    int valueWidth;

    static const SliderRow &of(int property);

    static Place captionPlace(int property);
    static Place sliderPlace(int property);
    static Place valuePlace(int property);
};
