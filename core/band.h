#pragma once

// The receiver's two bands. Each has twenty station slots, numbered 1 to 20, and a threshold
// above which a slot's frequency is worth writing into the receiver memory of its number.
enum class Band { FM, AM };

inline constexpr Band Bands[] = {Band::FM, Band::AM};
inline constexpr int SlotCount = 20;

// The two texts of a station slot.
enum class SlotColumn { Frequency, Name };

// FM frequencies are typed in kHz (98500), so 87.5 as typed in MHz lies below the threshold.
constexpr double memoryThreshold(Band band)
{
    return band == Band::FM ? 64000 : 149;
}
