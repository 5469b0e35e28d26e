#pragma once

#include <QRect>
#include <QtMath>

// Places in the window's layout unit: twentieths of a point, 15 to a pixel at 96 dpi,
// relative to the window's client area or to the frame that holds the control.
struct Place
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    static constexpr double UnitsPerPixel = 15.0;
    static int toPixels(int units) { return qRound(units / UnitsPerPixel); }
    QRect pixels() const
    {
        return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
    }
};
