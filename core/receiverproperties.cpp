/*
 * Turns a property's value into label text and into a slider position and back, whichever way its
 * range runs.
 */
#include "receiverproperties.h"

#include <cstdlib>

namespace {

// In kHz, by the filter's value.
constexpr int FilterBandwidths[] = {6, 4, 3, 2, 1};

} // namespace

QString ReceiverProperty::valueCaption(int value) const
{
    // The value indexes FilterBandwidths, so one outside 0 to 4 gets an empty caption.
    if (bandwidth)
        return value >= 0 && value <= 4 ? QString::number(FilterBandwidths[value]) + " kHz"
                                        : QString();
    return ' ' + QString::number(value) + unit;
}

QString ReceiverProperty::startCaption() const
{
    if (bandwidth)
        return valueCaption(start);
    return QString::number(start) + unit;
}

int ReceiverProperty::shownNumber(int value) const
{
    if (bandwidth)
        return value >= 0 && value <= 4 ? FilterBandwidths[value] : 0;
    return value;
}

bool ReceiverProperty::inRange(int value) const
{
    return min <= max ? value >= min && value <= max : value >= max && value <= min;
}

int ReceiverProperty::positionCount() const
{
    // Both ends count: the filter's 4 down to 0 makes 5 positions.
    return std::abs(max - min) + 1;
}

int16_t ReceiverProperty::valueAt(int position) const
{
    return int16_t(min <= max ? min + position : min - position);
}

int ReceiverProperty::positionOf(int16_t value) const
{
    // The inverse of valueAt(): the filter's value 3 stands at 4 - 3 = 1, and position 1 gives 3
    // again.
    return min <= max ? value - min : min - value;
}
