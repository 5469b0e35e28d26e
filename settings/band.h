#pragma once

#include <optional>
#include <string_view>

// The receiver's two bands. Each has twenty station slots, numbered 1 to 20, and a threshold
// above which a slot's frequency is worth writing into the receiver memory of its number.
enum class Band { FM, AM };

inline constexpr Band Bands[] = {Band::FM, Band::AM};
inline constexpr int SlotCount = 20;

// The two texts of a station slot.
enum class SlotColumn { Frequency, Name };

inline constexpr SlotColumn SlotColumns[] = {SlotColumn::Frequency, SlotColumn::Name};

// The band's name as the user reads and types it.
constexpr const char *bandName(Band band)
{
    return band == Band::FM ? "FM" : "AM";
}

// The band of that name, written as bandName() gives it.
constexpr std::optional<Band> bandNamed(std::string_view name)
{
    for (const Band band : Bands) {
        if (name == bandName(band))
            return band;
    }
    return std::nullopt;
}

// FM frequencies are typed in kHz (98500), so 87.5 as typed in MHz lies below the threshold.
constexpr double memoryThreshold(Band band)
{
    return band == Band::FM ? 64000 : 149;
}
