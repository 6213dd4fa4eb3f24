// Keyboard codes as the game's handlers see them: Windows-style virtual-key codes and a
// set of modifier flags. Each backend maps its own keys to these.
#pragma once

#include <cstdint>

namespace torvimo {

using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// A menu shortcut: a virtual-key code with modifier bits above it.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(std::uint16_t key, TShiftState shift);

} // namespace torvimo
