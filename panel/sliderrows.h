#pragma once

#include "layoutunit.h"

#include <QString>
#include <QVector>
#include <cstdint>

// One receiver parameter row: caption, slider, value label. Min is the value at the left end
// of the slider and may be larger than Max (the AM filter runs from 4 down to 0).
struct SliderRow
{
    enum class Frame { Window, FM, AM };
    enum class Display { Plain, Unit, FilterTable };

    Frame frame;
    int order; // row position within its frame, top to bottom
    const char *captionName;
    const char *caption;
    const char *sliderName;
    int16_t property;
    int16_t min;
    int16_t max;
    int16_t start;
    const char *valueName;
    Display display;
    const char *unit;
    int captionWidth;
    int valueWidth;

    Place captionPlace() const;
    Place sliderPlace() const;
    Place valuePlace() const;

    // What the value label shows after a change: a blank, the digits and the unit, or the
    // filter bandwidth.
    QString valueCaption(int value) const;
    // What the value label shows at start: the same without the blank in front.
    QString startCaption() const;

    // The slider widget counts positions 0.. from the left; these turn them into the row's
    // values and back.
    int positionCount() const;
    int16_t valueAt(int position) const;
    int positionOf(int16_t value) const;

    static const QVector<SliderRow> &all();
};
