#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One receiver property that a slider sets. Its number is its place in the table: 0 is the
// volume, 1 to 8 the FM rows from top to bottom, 9 to 16 the AM rows. Min is the value at the
// slider's left end and may be larger than Max (the AM filter runs from 4 down to 0).
struct ReceiverProperty
{
    enum class Group { Volume, FM, AM };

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
    bool inRange(int value) const;

    // The slider counts positions 0.. from the left; these turn them into values and back.
    int positionCount() const;
    int16_t valueAt(int position) const;
    int positionOf(int16_t value) const;
};

namespace ReceiverProperties {

inline constexpr int Count = 17;

const std::array<ReceiverProperty, Count> &all();
inline const ReceiverProperty &at(int number)
{
    return all().at(number);
}
ReceiverProperty::Group groupOf(int number);
// The row's place in its group, top to bottom, from 0.
int rowInGroup(int number);

} // namespace ReceiverProperties
