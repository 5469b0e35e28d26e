/*
 * Computes contrast from relative luminance, and against() steps a colour's lightness until
 * ratio() is high enough.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

namespace Contrast {

double ratio(const QColor &a, const QColor &b)
{
    const double one = luminance(a);
    const double other = luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor against(const QColor &hue, const QColor &other, double wanted)
{
    // Near 0.18 white and black contrast about equally: 1.05 / 0.23 and 0.23 / 0.05 are both about
    // 4.6.
    const bool lighter = luminance(other) < 0.18;
    QColor colour = hue.toHsl();
    for (int lightness = colour.lightness(); lightness >= 0 && lightness <= 255;
         lightness += lighter ? 4 : -4) {
        colour.setHsl(colour.hslHue(), colour.hslSaturation(), lightness);
        if (ratio(colour, other) >= wanted)
            return colour.toRgb();
    }
    // Steps of 4 can jump past the end (250, 254, 258 never tries 255), so the extreme is returned
    // here, even if it misses wanted.
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace Contrast
