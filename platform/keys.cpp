#include "keys.h"

namespace torvimo {

TShortCut ShortCut(std::uint16_t key, TShiftState shift)
{
    TShortCut result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

} // namespace torvimo
