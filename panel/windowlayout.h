#pragma once

#include "layoutunit.h"

// Where the controls that sit directly on the main window go.
namespace WindowLayout {

inline constexpr const char *Caption = "Kelvane Trelmo-Radio";
inline constexpr int ClientWidth = 9300;
inline constexpr int ClientHeight = 9675;
inline constexpr Place PortBox{3960, 9360, 735, 285};
inline constexpr Place OpenButton{4920, 9360, 1455, 255};
inline constexpr int DrainIntervalMs = 1000;

} // namespace WindowLayout
