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

    // The number sent with the property to the receiver, fixed by the receiver's firmware.
    int16_t number;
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

// Each group's rows stand top to bottom in the order of the table; a property's number is
// written in its row, so that a row added to one group renumbers nothing of another's. The
// numbers run from 0 to Count - 1, each once.
// One row a property, on one line each.
// clang-format off
inline constexpr auto All = std::to_array<ReceiverProperty>({
    {.number = 0, .group = Volume, .caption = "Vol", .min = 0, .max = 63, .start = 63, .unit = " dB"},
    {.number = 1, .group = FM, .caption = "Deemphasis", .min = 0, .max = 2, .start = 2},
    {.number = 2, .group = FM, .caption = "Stereo", .min = 0, .max = 80, .start = 49, .unit = " dBuV"},
    {.number = 3, .group = FM, .caption = "Mono", .min = 0, .max = 80, .start = 30, .unit = " dBuV"},
    {.number = 4, .group = FM, .caption = "Mute Rate", .min = 0, .max = 100, .start = 64, .unit = " dB/s"},
    {.number = 5, .group = FM, .caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
    {.number = 6, .group = FM, .caption = "Mute SNR", .min = 0, .max = 25, .start = 4, .unit = " dB"},
    {.number = 7, .group = FM, .caption = "Seek SNR", .min = 0, .max = 20, .start = 3, .unit = " dB"},
    {.number = 8, .group = FM, .caption = "Seek RSSI", .min = 0, .max = 60, .start = 20, .unit = " dBuV"},
    {.number = 9, .group = AM, .caption = "Deemphasis", .min = 0, .max = 1, .start = 0},
    {.number = 10, .group = AM, .caption = "Filter", .min = 4, .max = 0, .start = 3, .bandwidth = true},
    {.number = 11, .group = AM, .caption = "Mute Rate", .min = 4, .max = 100, .start = 64, .unit = " dB/s"},
    {.number = 12, .group = AM, .caption = "Mute Slope", .min = 0, .max = 6, .start = 2, .unit = " dB/dB"},
    {.number = 13, .group = AM, .caption = "Mute Max", .min = 0, .max = 32, .start = 16, .unit = " dB"},
    {.number = 14, .group = AM, .caption = "Mute SNR", .min = 0, .max = 20, .start = 5, .unit = " dB"},
    {.number = 15, .group = AM, .caption = "Seek SNR", .min = 1, .max = 15, .start = 5, .unit = " dB"},
    {.number = 16, .group = AM, .caption = "Seek RSSI", .min = 0, .max = 60, .start = 25, .unit = " dBuV"},
});
// clang-format on

inline constexpr int Count = int(All.size());

// The table's place of a property number, -1 for none.
constexpr int placeOf(int number)
{
    for (int place = 0; place < Count; ++place) {
        if (All.at(place).number == number)
            return place;
    }
    return -1;
}

constexpr bool numbersRunFromZero()
{
    for (int number = 0; number < Count; ++number) {
        if (placeOf(number) < 0)
            return false;
    }
    return true;
}
static_assert(numbersRunFromZero(), "the property numbers run from 0 to Count - 1, each once");

constexpr const ReceiverProperty &at(int number)
{
    const int place = placeOf(number);
    return All.at(place < 0 ? All.size() : size_t(place));
}

constexpr Group groupOf(int number)
{
    return at(number).group;
}

// The row's place in its group, top to bottom, from 0.
constexpr int rowInGroup(int number)
{
    int row = 0;
    for (int before = 0; before < placeOf(number); ++before)
        row += All.at(before).group == groupOf(number);
    return row;
}

// How many rows a group has.
constexpr int countOf(Group group)
{
    int count = 0;
    for (const ReceiverProperty &property : All)
        count += property.group == group;
    return count;
}

} // namespace ReceiverProperties
