#include "sliderrows.h"

#include <array>

namespace {

constexpr int RowHeight = 255;

// The rows inside a band frame.
constexpr int BandFirstTop = 5880;
constexpr int BandRowPitch = 360;
constexpr int BandCaptionLeft = 240;
constexpr int BandSliderLeft = 1560;
constexpr int BandSliderWidth = 1455;
constexpr int BandValueLeft = 3240;

// The volume row, on the window itself.
constexpr int VolumeTop = 120;
constexpr int VolumeCaptionLeft = 2520;
constexpr int VolumeSliderLeft = 3000;
constexpr int VolumeSliderWidth = 3975;
constexpr int VolumeValueLeft = 7200;

const std::array<SliderRow, ReceiverProperties::Count> Rows{{
    {.captionName = "Label3", .valueName = "Label4", .captionWidth = 495, .valueWidth = 615},
    // FM
    {.captionName = "Label131", .valueName = "Label11", .captionWidth = 1215, .valueWidth = 855},
    {.captionName = "Label32", .valueName = "Label12", .captionWidth = 1095, .valueWidth = 855},
    {.captionName = "Labe33", .valueName = "Label13", .captionWidth = 855, .valueWidth = 855},
    {.captionName = "Label34", .valueName = "Label14", .captionWidth = 975, .valueWidth = 1095},
    {.captionName = "Label35", .valueName = "Label15", .captionWidth = 975, .valueWidth = 855},
    {.captionName = "Label36", .valueName = "Label16", .captionWidth = 975, .valueWidth = 735},
    {.captionName = "Label37", .valueName = "Label17", .captionWidth = 1215, .valueWidth = 735},
    {.captionName = "Label38", .valueName = "Label18", .captionWidth = 1095, .valueWidth = 975},
    // AM
    {.captionName = "Labe39", .valueName = "Label19", .captionWidth = 1215, .valueWidth = 615},
    {.captionName = "Label40", .valueName = "Labe20", .captionWidth = 1095, .valueWidth = 615},
    {.captionName = "Label141", .valueName = "Label21", .captionWidth = 1215, .valueWidth = 855},
    {.captionName = "Label142", .valueName = "Label22", .captionWidth = 1095, .valueWidth = 855},
    {.captionName = "Labe43", .valueName = "Labe23", .captionWidth = 1215, .valueWidth = 615},
    {.captionName = "Label44", .valueName = "Label24", .captionWidth = 1095, .valueWidth = 735},
    {.captionName = "Label45", .valueName = "Label25", .captionWidth = 1095, .valueWidth = 615},
    {.captionName = "Labe46", .valueName = "Label26", .captionWidth = 1095, .valueWidth = 855},
}};

bool onWindow(int property)
{
    return ReceiverProperties::groupOf(property) == ReceiverProperty::Group::Volume;
}

int rowTop(int property)
{
    return onWindow(property)
               ? VolumeTop
               : BandFirstTop + BandRowPitch * ReceiverProperties::rowInGroup(property);
}

} // namespace

const SliderRow &SliderRow::of(int property)
{
    return Rows.at(property);
}

QString SliderRow::sliderName(int property)
{
    return QStringLiteral("HScroll%1").arg(property == 0 ? ReceiverProperties::Count : property);
}

Place SliderRow::captionPlace(int property)
{
    const int left = onWindow(property) ? VolumeCaptionLeft : BandCaptionLeft;
    return {left, rowTop(property), of(property).captionWidth, RowHeight};
}

Place SliderRow::sliderPlace(int property)
{
    if (onWindow(property))
        return {VolumeSliderLeft, rowTop(property), VolumeSliderWidth, RowHeight};
    return {BandSliderLeft, rowTop(property), BandSliderWidth, RowHeight};
}

Place SliderRow::valuePlace(int property)
{
    const int left = onWindow(property) ? VolumeValueLeft : BandValueLeft;
    return {left, rowTop(property), of(property).valueWidth, RowHeight};
}
