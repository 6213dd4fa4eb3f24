// The browser backend's own rules, in plain C++ so that they are tested without a browser:
// key codes from key events, access keys, names for screen readers and the pixel order of the
// page's canvas.
#pragma once

#include "canvas.h"
#include "keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvimo::web {

// The virtual-key code of a key event. The key's value decides where it names a key the
// codes know (the arrows, the function keys, letters and digits of the layout); a letter or
// digit that a modifier turned into another character falls back to the key's place, and
// anything else to the browser's legacy code, which follows the same numbering. 0: unknown.
std::uint16_t VirtualKey(std::string_view key, std::string_view code, unsigned keyCode);

// The access key of a caption, as the virtual-key code of its upper-case letter or digit: the
// character after a single "&"; "&&" is a plain "&". 0 when there is none.
std::uint16_t AccessKey(std::string_view caption);

// What a screen reader calls a menu entry with its own name: "name: value", the value its
// spoken caption. Empty when the
// entry has no name of its own, so that its caption names it.
std::string AccessibleLabel(std::string_view name, std::string_view caption);

// Copies an area of the canvas into rgba, which it resizes, as the page's image data lays
// out pixels: bytes R, G, B, A, row by row. The canvas's words are 0xAARRGGBB, whose bytes
// lie in memory as B, G, R, A. Returns the area copied: the given one, cut to the canvas.
TRect ToImageData(const TCanvas &canvas, const TRect &area, std::vector<std::uint32_t> &rgba);

} // namespace torvimo::web
