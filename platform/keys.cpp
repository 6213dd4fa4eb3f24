/*
 * Turns key flags into shift states and shortcut codes, and marked captions into text to show or
 * speak.
 */
#include "keys.h"

namespace torvimo {

TShiftState ShiftState(bool shift, bool alt, bool ctrl)
{
    return static_cast<TShiftState>((shift ? ssShift : 0) | (alt ? ssAlt : 0) |
                                    (ctrl ? ssCtrl : 0));
}

TShortCut ShortCut(std::uint16_t key, TShiftState shift)
{
    // The two flag sets use different bits, so each is translated: key 112 with ssCtrl gives
    // 0x4070.
    TShortCut result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

ShownCaption ShowCaption(std::string_view caption)
{
    ShownCaption shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            shown.text += caption[i];
            continue;
        }
        // "A&&B" shows as "A&B". Of several single marks the first sets accessIndex; later ones,
        // and one at the very end, are just dropped.
        if (i + 1 < caption.size() && caption[i + 1] == '&') {
            shown.text += '&';
            ++i;
        } else if (shown.accessIndex == std::string::npos && i + 1 < caption.size()) {
            shown.accessIndex = shown.text.size();
        }
    }
    return shown;
}

std::string SpokenCaption(std::string_view caption)
{
    const std::string text = ShowCaption(caption).text;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace torvimo
