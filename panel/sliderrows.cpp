#include "sliderrows.h"

#include <cstdlib>

namespace {

using Frame = SliderRow::Frame;
using Display = SliderRow::Display;

constexpr int RowHeight = 255;
constexpr int BandFirstTop = 5880;
constexpr int BandRowPitch = 360;
constexpr int BandCaptionLeft = 240;
constexpr int BandSliderLeft = 1560;
constexpr int BandSliderWidth = 1455;
constexpr int BandValueLeft = 3240;

// The volume row lies on the window itself.
constexpr int VolumeTop = 120;
constexpr int VolumeCaptionLeft = 2520;
constexpr int VolumeSliderLeft = 3000;
constexpr int VolumeSliderWidth = 3975;
constexpr int VolumeValueLeft = 7200;

const char *const FilterBandwidths[] = {"6 kHz", "4 kHz", "3 kHz", "2 kHz", "1 kHz"};

int rowTop(const SliderRow &row)
{
    return row.frame == Frame::Window ? VolumeTop : BandFirstTop + BandRowPitch * row.order;
}

} // namespace

const QVector<SliderRow> &SliderRow::all()
{
    // clang-format off
    static const QVector<SliderRow> rows{
        {Frame::Window, 0, "Label3", "Vol", "HScroll17", 0, 0, 63, 63, "Label4", Display::Unit, " dB", 495, 615},
        {Frame::FM, 0, "Label131", "Deemphasis", "HScroll1", 1, 0, 2, 2, "Label11", Display::Plain, "", 1215, 855},
        {Frame::FM, 1, "Label32", "Stereo", "HScroll2", 2, 0, 80, 49, "Label12", Display::Unit, " dBuV", 1095, 855},
        {Frame::FM, 2, "Labe33", "Mono", "HScroll3", 3, 0, 80, 30, "Label13", Display::Unit, " dBuV", 855, 855},
        {Frame::FM, 3, "Label34", "Mute Rate", "HScroll4", 4, 0, 100, 64, "Label14", Display::Unit, " dB/s", 975, 1095},
        {Frame::FM, 4, "Label35", "Mute Max", "HScroll5", 5, 0, 32, 16, "Label15", Display::Unit, " dB", 975, 855},
        {Frame::FM, 5, "Label36", "Mute SNR", "HScroll6", 6, 0, 25, 4, "Label16", Display::Unit, " dB", 975, 735},
        {Frame::FM, 6, "Label37", "Seek SNR", "HScroll7", 7, 0, 20, 3, "Label17", Display::Unit, " dB", 1215, 735},
        {Frame::FM, 7, "Label38", "Seek RSSI", "HScroll8", 8, 0, 60, 20, "Label18", Display::Unit, " dBuV", 1095, 975},
        {Frame::AM, 0, "Labe39", "Deemphasis", "HScroll9", 9, 0, 1, 0, "Label19", Display::Plain, "", 1215, 615},
        {Frame::AM, 1, "Label40", "Filter", "HScroll10", 10, 4, 0, 3, "Labe20", Display::FilterTable, "", 1095, 615},
        {Frame::AM, 2, "Label141", "Mute Rate", "HScroll11", 11, 4, 100, 64, "Label21", Display::Unit, " dB/s", 1215, 855},
        {Frame::AM, 3, "Label142", "Mute Slope", "HScroll12", 12, 0, 6, 2, "Label22", Display::Unit, " dB/dB", 1095, 855},
        {Frame::AM, 4, "Labe43", "Mute Max", "HScroll13", 13, 0, 32, 16, "Labe23", Display::Unit, " dB", 1215, 615},
        {Frame::AM, 5, "Label44", "Mute SNR", "HScroll14", 14, 0, 20, 5, "Label24", Display::Unit, " dB", 1095, 735},
        {Frame::AM, 6, "Label45", "Seek SNR", "HScroll15", 15, 1, 15, 5, "Label25", Display::Unit, " dB", 1095, 615},
        {Frame::AM, 7, "Labe46", "Seek RSSI", "HScroll16", 16, 0, 60, 25, "Label26", Display::Unit, " dBuV", 1095, 855},
    };
    // clang-format on
    return rows;
}

Place SliderRow::captionPlace() const
{
    const int left = frame == Frame::Window ? VolumeCaptionLeft : BandCaptionLeft;
    return {left, rowTop(*this), captionWidth, RowHeight};
}

Place SliderRow::sliderPlace() const
{
    if (frame == Frame::Window)
        return {VolumeSliderLeft, rowTop(*this), VolumeSliderWidth, RowHeight};
    return {BandSliderLeft, rowTop(*this), BandSliderWidth, RowHeight};
}

Place SliderRow::valuePlace() const
{
    const int left = frame == Frame::Window ? VolumeValueLeft : BandValueLeft;
    return {left, rowTop(*this), valueWidth, RowHeight};
}

QString SliderRow::valueCaption(int value) const
{
    if (display == Display::FilterTable)
        return value >= 0 && value <= 4 ? QString(FilterBandwidths[value]) : QString();
    return ' ' + QString::number(value) + unit;
}

QString SliderRow::startCaption() const
{
    if (display == Display::FilterTable)
        return valueCaption(start);
    return QString::number(start) + unit;
}

int SliderRow::positionCount() const
{
    return std::abs(max - min) + 1;
}

int16_t SliderRow::valueAt(int position) const
{
    return int16_t(min <= max ? min + position : min - position);
}

int SliderRow::positionOf(int16_t value) const
{
    return min <= max ? value - min : min - value;
}
