#pragma once

#include "layoutunit.h"

// Where the controls that sit directly on the main window go, and the names they carry.
namespace WindowLayout {

inline constexpr const char *WindowName = "Form1";
inline constexpr const char *Caption = "Kelvane Trelmo-Radio";
inline constexpr int ClientWidth = 9300;
inline constexpr int ClientHeight = 9675;
inline constexpr const char *PortBoxName = "Text5";
inline constexpr Place PortBox{.left = 3960, .top = 9360, .width = 735, .height = 285};
inline constexpr const char *OpenButtonName = "CommandCOM1";
inline constexpr Place OpenButton{.left = 4920, .top = 9360, .width = 1455, .height = 255};
// The timer of the receive drain.
inline constexpr const char *DrainTimerName = "Timer1";

} // namespace WindowLayout
