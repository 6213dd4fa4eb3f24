// Keyboard codes as the game's handlers see them: Windows-style virtual-key codes and a
// set of modifier flags, which each backend maps its own keys to; and the access keys that
// captions mark. No toolkit here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvimo {

using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

TShiftState ShiftState(bool shift, bool alt, bool ctrl);

// A menu shortcut: a virtual-key code with modifier bits above it.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(std::uint16_t key, TShiftState shift);

// A caption as shown: "&&" becomes "&", a single "&" goes and marks the next character as the
// access key. accessIndex is where in the shown text that character starts (in bytes of the
// UTF-8 text), or npos.
struct ShownCaption
{
    std::string text;
    std::size_t accessIndex = std::string::npos;
};
ShownCaption ShowCaption(std::string_view caption);

// A caption as a screen reader reads it: as shown, with no blanks around it.
std::string SpokenCaption(std::string_view caption);

} // namespace torvimo
