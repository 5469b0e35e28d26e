#pragma once

#include "band.h"
#include "layoutunit.h"

// One band's frame: where it stands, what its slot grid looks like and which names its
// controls carry.
struct BandLayout
{
    using Band = ::Band;
    static constexpr int SlotCount = ::SlotCount;

    // A column of the slot grid: one control per row, all of one size.
    struct Column
    {
        const char *name;
        int left;
        int width;
        int height;
    };

    Band band;
    const char *frameName;
    const char *caption;
    Place frame;

    Column numberLabel;
    Column frequencyBox;
    Column tuneButton;
    Column nameBox;
    const char *memoryButtonName;
    Place memoryButton;

    static constexpr int FirstRowTop = 360;
    static constexpr int RowPitch = 240;
    static int rowTop(int index) { return FirstRowTop + RowPitch * index; }
    static Place place(const Column &column, int index)
    {
        return {column.left, rowTop(index), column.width, column.height};
    }

    static const BandLayout &of(Band band);
    static const BandLayout &fm() { return of(Band::FM); }
    static const BandLayout &am() { return of(Band::AM); }
};
