#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One receiver property that a slider sets. Min is the value at the slider's left end and may
// be larger than Max (the AM filter runs from 4 down to 0).
struct ReceiverProperty
{
    // Where the property's slider row stands: the volume on the window itself, the others in
    // their band's frame.
    enum class Group { Volume, FM, AM };

    Group group;
    const char *caption;
    int16_t min;
    int16_t max;
    int16_t start;
    // Appended to the value in its label, blank included (" dB"); none when empty.
    const char *unit = "";
    // The AM filter shows its bandwidth instead of the value.
    bool bandwidth = false;

    // What the value label shows after a change: a blank, the digits and the unit, or the
    // filter bandwidth.
    QString valueCaption(int value) const;
    // What the value label shows at start: the same without the blank in front.
    QString startCaption() const;
    // The number the value label shows for a value: the value itself, or the filter's
    // bandwidth in kHz. It rises from the left end to the right on every slider.
    int shownNumber(int value) const;
    bool inRange(int value) const;

    // The slider counts positions 0.. from the left; these turn them into values and back.
    int positionCount() const;
    int16_t valueAt(int position) const;
    int positionOf(int16_t value) const;
};

namespace ReceiverProperties {

using Group = ReceiverProperty::Group;
using enum ReceiverProperty::Group;

// A property's number, the one sent to the receiver, is its place in the table; each group's
// rows stand top to bottom in the order of their numbers.
inline constexpr auto All = std::to_array<ReceiverProperty>({
    {.group = Volume, .caption = "Vol", .min = 0, .max = 63, .start = 63, .unit = " dB"},
    {.group = FM, .caption = "Deemphasis", .min = 0, .max = 2, .start = 2},
    {.group = FM, .caption = "Stereo", .min = 0, .max = 80, .start = 49, .unit = " dBuV"},
    {.group = FM, .caption = "Mono", .min = 0, .max = 80, .start = 30, .unit = " dBuV"},
    {.group = FM, .caption = "Mute Rate", .min = 0, .max = 100, .start = 64, .unit = " dB/s"},
    {.group = FM, .caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
    {.group = FM, .caption = "Mute SNR", .min = 0, .max = 25, .start = 4, .unit = " dB"},
    {.group = FM, .caption = "Seek SNR", .min = 0, .max = 20, .start = 3, .unit = " dB"},
    {.group = FM, .caption = "Seek RSSI", .min = 0, .max = 60, .start = 20, .unit = " dBuV"},
    {.group = AM, .caption = "Deemphasis", .min = 0, .max = 1, .start = 0},
    {.group = AM, .caption = "Filter", .min = 4, .max = 0, .start = 3, .bandwidth = true},
    {.group = AM, .caption = "Mute Rate", .min = 4, .max = 100, .start = 64, .unit = " dB/s"},
    {.group = AM, .caption = "Mute Slope", .min = 0, .max = 6, .start = 2, .unit = " dB/dB"},
    {.group = AM, .caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
    {.group = AM, .caption = "Mute SNR", .min = 0, .max = 20, .start = 5, .unit = " dB"},
    {.group = AM, .caption = "Seek SNR", .min = 1, .max = 15, .start = 5, .unit = " dB"},
    {.group = AM, .caption = "Seek RSSI", .min = 0, .max = 60, .start = 25, .unit = " dBuV"},
});

inline constexpr int Count = int(All.size());

constexpr const ReceiverProperty &at(int number)
{
    return All.at(number);
}

constexpr Group groupOf(int number)
{
    return at(number).group;
}

// The row's place in its group, top to bottom, from 0.
constexpr int rowInGroup(int number)
{
    int row = 0;
    for (int before = 0; before < number; ++before)
        row += All.at(before).group == groupOf(number);
    return row;
}

} // namespace ReceiverProperties
