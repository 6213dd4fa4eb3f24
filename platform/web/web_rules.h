// The browser backend's own rules, in plain C++ so that they are tested without a browser:
// key codes from key events, access keys, names for screen readers, the pixel order of the
// page's canvas and the schedule of the timers.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <span>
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

// The caption as shown: "&&" becomes "&", a single "&" goes. accessIndex is where in the shown
// text the access key's character starts (in bytes), or npos.
struct ShownCaption
{
    std::string text;
    std::size_t accessIndex = std::string::npos;
};
ShownCaption ShowCaption(std::string_view caption);

// What a screen reader calls a menu entry with its own name: "name: value". Empty when the
// entry has no name of its own, so that its caption names it.
std::string AccessibleLabel(std::string_view name, std::string_view caption);

// Copies an area of the canvas into rgba, which it resizes, as the page's image data lays
// out pixels: bytes R, G, B, A, row by row. The canvas's words are 0xAARRGGBB, whose bytes
// lie in memory as B, G, R, A. Returns the area copied: the given one, cut to the canvas.
TRect ToImageData(const TCanvas &canvas, const TRect &area, std::vector<std::uint32_t> &rgba);

namespace timing {
// How much before its due time a wake-up still counts as the tick: the browser's timeouts
// wake at whole milliseconds.
constexpr double Early = 0.25;
// How late after its due time a wake-up of a repeating timer still keeps to the grid.
constexpr double Late = 4;
} // namespace timing

// A timer's schedule: its ticks fall on a fixed grid of its period from the moment it started,
// however late each one ran. Grid points that passed while it could not run (a busy or
// throttled page) make one tick, not a burst. While paused it keeps the time to its next tick.
// Times are milliseconds.
class TickGrid
{
public:
    void start(double now, double period);
    // Whether a wake-up at now is the next tick.
    bool due(double now) const { return now >= due_ - timing::Early; }
    // Whether a due wake-up at now came no later than a repeating timer's keeping to the
    // grid allows.
    bool onTime(double now) const { return now <= due_ + timing::Late; }
    // Moves on from a tick taken at now to the first grid point after it.
    void advance(double now);
    // How long to wait for the next tick, in whole milliseconds: never less than due.
    int delay(double now) const;
    double dueTime() const { return due_; }
    double period() const { return period_; }

    void pause(double now);
    void resume(double now);

private:
    double period_ = 0;
    double due_ = 0;
    double remaining_ = 0;
};

} // namespace torvimo::web
