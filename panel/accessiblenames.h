#pragma once

#include "band.h"

#include <QString>

// What a screen reader announces for each control. The names come from the tables the window
// is built from (the band captions, the slot numbers, the receiver properties), so that every
// control is told apart by slot, column and band, not by the frame it sits in.
namespace AccessibleNames {

// "FM", "AM": the band's frame caption without its padding.
QString band(Band band);
// "FM slot 5 frequency", "FM slot 5 name", "Tune FM slot 5"; index counts from 0.
QString frequencyBox(Band band, int index);
QString nameBox(Band band, int index);
QString tuneButton(Band band, int index);
// "Write FM memories".
QString memoryButton(Band band);
// "Volume", or the slider's caption after its band: "FM Stereo", "AM Filter".
QString slider(int property);
QString portBox();
QString openButton();

} // namespace AccessibleNames
