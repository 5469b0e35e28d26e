#pragma once

#include <QColor>

// Colours that carry meaning, made readable on whatever palette the desktop gives: contrast
// ratios as the web's accessibility guidelines define them, and colours moved in lightness
// until they reach one.
namespace Contrast {

// Text needs this much against its background, a focus mark against the window.
inline constexpr double ForText = 4.5;
inline constexpr double ForMark = 3.0;

// From 1 (the same luminance) to 21 (black on white).
double ratio(const QColor &a, const QColor &b);
// The colour of hue's kind (its hue and saturation) with the lightness nearest to hue's own
// that gives at least wanted against other: lighter when other is dark, darker when it is
// light.
QColor against(const QColor &hue, const QColor &other, double wanted);

} // namespace Contrast
