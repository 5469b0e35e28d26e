#include "receiverproperties.h"

#include <cstdlib>

namespace {

const char *const FilterBandwidths[] = {"6 kHz", "4 kHz", "3 kHz", "2 kHz", "1 kHz"};
constexpr int RowsPerBand = 8;

} // namespace

namespace ReceiverProperties {

const std::array<ReceiverProperty, Count> &all()
{
    static const std::array<ReceiverProperty, Count> properties{{
        {.caption = "Vol", .min = 0, .max = 63, .start = 63, .unit = " dB"},
        // FM
        {.caption = "Deemphasis", .min = 0, .max = 2, .start = 2},
        {.caption = "Stereo", .min = 0, .max = 80, .start = 49, .unit = " dBuV"},
        {.caption = "Mono", .min = 0, .max = 80, .start = 30, .unit = " dBuV"},
        {.caption = "Mute Rate", .min = 0, .max = 100, .start = 64, .unit = " dB/s"},
        {.caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
        {.caption = "Mute SNR", .min = 0, .max = 25, .start = 4, .unit = " dB"},
        {.caption = "Seek SNR", .min = 0, .max = 20, .start = 3, .unit = " dB"},
        {.caption = "Seek RSSI", .min = 0, .max = 60, .start = 20, .unit = " dBuV"},
        // AM
        {.caption = "Deemphasis", .min = 0, .max = 1, .start = 0},
        {.caption = "Filter", .min = 4, .max = 0, .start = 3, .bandwidth = true},
        {.caption = "Mute Rate", .min = 4, .max = 100, .start = 64, .unit = " dB/s"},
        {.caption = "Mute Slope", .min = 0, .max = 6, .start = 2, .unit = " dB/dB"},
        {.caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
        {.caption = "Mute SNR", .min = 0, .max = 20, .start = 5, .unit = " dB"},
        {.caption = "Seek SNR", .min = 1, .max = 15, .start = 5, .unit = " dB"},
        {.caption = "Seek RSSI", .min = 0, .max = 60, .start = 25, .unit = " dBuV"},
    }};
    return properties;
}

ReceiverProperty::Group groupOf(int number)
{
    if (number == 0)
        return ReceiverProperty::Group::Volume;
    return number <= RowsPerBand ? ReceiverProperty::Group::FM : ReceiverProperty::Group::AM;
}

int rowInGroup(int number)
{
    return number == 0 ? 0 : (number - 1) % RowsPerBand;
}

} // namespace ReceiverProperties

QString ReceiverProperty::valueCaption(int value) const
{
    if (bandwidth)
        return value >= 0 && value <= 4 ? QString(FilterBandwidths[value]) : QString();
    return ' ' + QString::number(value) + unit;
}

QString ReceiverProperty::startCaption() const
{
    if (bandwidth)
        return valueCaption(start);
    return QString::number(start) + unit;
}

bool ReceiverProperty::inRange(int value) const
{
    return min <= max ? value >= min && value <= max : value >= max && value <= min;
}

int ReceiverProperty::positionCount() const
{
    return std::abs(max - min) + 1;
}

int16_t ReceiverProperty::valueAt(int position) const
{
    return int16_t(min <= max ? min + position : min - position);
}

int ReceiverProperty::positionOf(int16_t value) const
{
    return min <= max ? value - min : min - value;
}
