#pragma once

#include "layoutunit.h"

// One band's frame: where it stands, what its slot grid looks like, which names its controls
// carry, and which frequencies its "Memory" button writes into the receiver.
struct BandLayout
{
    enum class Band { FM, AM };

    struct Column
    {
        int left;
        int width;
        int height;
    };

    Band band;
    const char *frameName;
    const char *caption;
    Place frame;

    const char *numberLabelName;
    const char *frequencyBoxName;
    const char *tuneButtonName;
    const char *nameBoxName;
    const char *memoryButtonName;

    Column numberLabel;
    Column frequencyBox;
    Column tuneButton;
    Column nameBox;
    Place memoryButton;

    // A slot is written into a memory only when its frequency reads above this.
    double memoryThreshold;

    static constexpr int SlotCount = 20;
    static constexpr int FirstRowTop = 360;
    static constexpr int RowPitch = 240;
    static int rowTop(int index) { return FirstRowTop + RowPitch * index; }
    static Place place(const Column &column, int index)
    {
        return {column.left, rowTop(index), column.width, column.height};
    }

    static const BandLayout &fm();
    static const BandLayout &am();
};
