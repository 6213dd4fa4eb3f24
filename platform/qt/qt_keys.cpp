/*
 * Turns the toolkit's key values and modifier flags into the virtual-key codes and shift flags of
 * keys.h. Both functions depend on their argument and constant data alone, so they need no set-up
 * or order of calls.
 */
#include "qt_keys.h"

#include <utility>

namespace torvimo {

namespace {

// The other keys the game or the window may see.
constexpr std::pair<int, std::uint16_t> namedKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Meta, 91},
};

} // namespace

std::uint16_t VirtualKey(int qtKey)
{
    // Letters and digits share their codes with ASCII in both schemes.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(qtKey);
    // Qt numbers its function keys consecutively, so the offset from F1 carries over: F5 gives 112
    // + 4 = 116, and F24 gives 135.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (qtKey - Qt::Key_F1));

    // Several keys may share a code: Shift+Tab arrives as Backtab and still gives 9.
    for (const auto &[key, code] : namedKeys) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

// Flags combine, so Ctrl+Shift gives ssShift | ssCtrl; other modifiers, such as Meta or the
// keypad's, are dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

} // namespace torvimo
