// The toolkit's keys as virtual-key codes and modifier flags.
#pragma once

#include "keys.h"

#include <Qt>

namespace torvimo {

// The virtual-key code of a Qt::Key value, or 0 for a key with none.
std::uint16_t VirtualKey(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);

} // namespace torvimo
