/*
 * Works out the place of a slider row's caption, slider and value label from the property number
 * alone. The column set of the property's group gives the left edges and the slider's width, the
 * row's rank within its group gives the top, and the row table adds the names and label widths.
 * All of it is constant data checked while compiling, so the lookups keep no state and can be
 * called in any order.
 */
#include "sliderrows.h"

#include <array>

namespace {

using Group = ReceiverProperty::Group;
using enum Group;

// Less than the 360 between band rows, so neighbouring rows stay 105 units apart.
constexpr int RowHeight = 255;

// Where the rows of a group stand and what is common to them.
struct RowColumns
{
    int firstTop;
    // Zero suits a group with a single row, such as the volume, where every row index gives
    // firstTop.
    int rowPitch = 0;
    int captionLeft;
    int sliderLeft;
    int sliderWidth;
    int valueLeft;
};

constexpr RowColumns VolumeColumns{.firstTop = 120,
                                   .captionLeft = 2520,
                                   .sliderLeft = 3000,
                                   .sliderWidth = 3975,
                                   .valueLeft = 7200};
constexpr RowColumns BandColumns{.firstTop = 5880,
                                 .rowPitch = 360,
                                 .captionLeft = 240,
                                 .sliderLeft = 1560,
                                 .sliderWidth = 1455,
                                 .valueLeft = 3240};

// Property, the group whose frame holds the row, the slider's name, the caption label's name
// and width, the value label's name and width. The volume slider's name is the one after the
// reception sliders'; each reception slider HScrollN sends property N.
constexpr auto Rows = std::to_array<SliderRow>({
    {0, Volume, "HScroll17", "Label3", 495, "Label4", 615},
    {1, FM, "HScroll1", "Label131", 1215, "Label11", 855},
    {2, FM, "HScroll2", "Label32", 1095, "Label12", 855},
    {3, FM, "HScroll3", "Labe33", 855, "Label13", 855},
    {4, FM, "HScroll4", "Label34", 975, "Label14", 1095},
    {5, FM, "HScroll5", "Label35", 975, "Label15", 855},
    {6, FM, "HScroll6", "Label36", 975, "Label16", 735},
    {7, FM, "HScroll7", "Label37", 1215, "Label17", 735},
    {8, FM, "HScroll8", "Label38", 1095, "Label18", 975},
    {9, AM, "HScroll9", "Labe39", 1215, "Label19", 615},
    {10, AM, "HScroll10", "Label40", 1095, "Labe20", 615},
    {11, AM, "HScroll11", "Label141", 1215, "Label21", 855},
    {12, AM, "HScroll12", "Label142", 1095, "Label22", 855},
    {13, AM, "HScroll13", "Labe43", 1215, "Labe23", 615},
    {14, AM, "HScroll14", "Label44", 1095, "Label24", 735},
    {15, AM, "HScroll15", "Label45", 1095, "Label25", 615},
    {16, AM, "HScroll16", "Labe46", 1095, "Label26", 855},
});

// The rows stand in the property table's order.
constexpr bool everyPropertyHasItsRow()
{
    // Comes before the loop: with too few rows, at() would go out of range there, and the build
    // would stop on that instead of the message below.
    if (int(Rows.size()) != ReceiverProperties::Count)
        return false;
    for (int place = 0; place < ReceiverProperties::Count; ++place) {
        const ReceiverProperty &property = ReceiverProperties::All.at(place);
        if (Rows.at(place).property != property.number || Rows.at(place).group != property.group)
            return false;
    }
    return true;
}
static_assert(everyPropertyHasItsRow(),
              "each receiver property needs its slider row, at its place, in its own group");

constexpr const RowColumns &columnsOf(int property)
{
    // FM and AM share one set of columns, since each band's rows stand in a frame of their own.
    return ReceiverProperties::groupOf(property) == Volume ? VolumeColumns : BandColumns;
}

int rowTop(int property)
{
    const RowColumns &columns = columnsOf(property);
    // For a band row with index 2 this gives 5880 + 360 * 2 = 6600.
    return columns.firstTop + columns.rowPitch * ReceiverProperties::rowInGroup(property);
}

} // namespace

const SliderRow &SliderRow::of(int property)
{
    // The property number is turned into a table place first. The reference is to constant static
    // data, so callers may keep it.
    return Rows.at(size_t(ReceiverProperties::placeOf(property)));
}

Place SliderRow::captionPlace(int property)
{
    return {columnsOf(property).captionLeft, rowTop(property), of(property).captionWidth,
            RowHeight};
}

Place SliderRow::sliderPlace(int property)
{
    const RowColumns &columns = columnsOf(property);
    // The width comes from the group, not the row, so the sliders of a band line up at both ends.
    return {columns.sliderLeft, rowTop(property), columns.sliderWidth, RowHeight};
}

Place SliderRow::valuePlace(int property)
{
    return {columnsOf(property).valueLeft, rowTop(property), of(property).valueWidth, RowHeight};
}
