/*
 * Turns browser key events and menu captions into virtual-key codes, builds screen-reader labels
 * and reorders canvas pixels for the page. VirtualKey tries its sources in turn and returns at the
 * first match. AccessKey shares its letterOrDigit mapping, so a pressed key and a caption's access
 * key can be compared directly. Nothing is kept between calls; ToImageData writes into a buffer
 * its caller owns.
 */
#include "web_rules.h"

#include <algorithm>

namespace torvimo::web {

namespace {

struct NamedKey
{
    std::string_view name;
    std::uint16_t code;
};

// The keys with names that the game or the component layer looks at, and their neighbours
// a player is likely to press.
constexpr NamedKey NamedKeys[] = {
    {"Backspace", 8},   {"Tab", 9},          {"Enter", 13},     {"Shift", 16},
    {"Control", 17},    {"Alt", 18},         {"Pause", 19},     {"CapsLock", 20},
    {"Escape", 27},     {" ", 32},           {"PageUp", 33},    {"PageDown", 34},
    {"End", 35},        {"Home", 36},        {"ArrowLeft", 37}, {"ArrowUp", 38},
    {"ArrowRight", 39}, {"ArrowDown", 40},   {"Insert", 45},    {"Delete", 46},
    {"Meta", 91},       {"ContextMenu", 93}, {"NumLock", 144},  {"ScrollLock", 145},
    {"AltGraph", 18},
};

constexpr std::uint16_t VK_F1 = 112;
constexpr int FunctionKeys = 24;

// Letters fold to upper case, so 'q' and 'Q' both give 81; any other character gives 0, which
// callers take as no match.
std::uint16_t letterOrDigit(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return static_cast<std::uint16_t>(c);
    return 0;
}

} // namespace

std::uint16_t VirtualKey(std::string_view key, std::string_view code, unsigned keyCode)
{
    for (const NamedKey &named : NamedKeys) {
        if (key == named.name)
            return named.code;
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        // A non-digit leaves the number negative even when a digit follows: "Fx1" goes to -1, then
        // -9, and fails the range check. "F12" gives 12, hence code 123.
        for (char c : key.substr(1))
            number = c >= '0' && c <= '9' ? number * 10 + (c - '0') : -1;
        if (number >= 1 && number <= FunctionKeys)
            return static_cast<std::uint16_t>(VK_F1 + number - 1);
    }
    if (key.size() == 1 && letterOrDigit(key[0]))
        return letterOrDigit(key[0]);
    // The exact length leaves one character after the prefix: "KeyQ" gives 81.
    if (code.size() == 4 && code.starts_with("Key"))
        return letterOrDigit(code[3]);
    if (code.size() == 6 && code.starts_with("Digit"))
        return letterOrDigit(code[5]);
    return keyCode <= 0xFF ? static_cast<std::uint16_t>(keyCode) : 0;
}

std::uint16_t AccessKey(std::string_view caption)
{
    const ShownCaption shown = ShowCaption(caption);
    return shown.accessIndex == std::string::npos ? 0
                                                  : letterOrDigit(shown.text[shown.accessIndex]);
}

std::string AccessibleLabel(std::string_view name, std::string_view caption)
{
    if (name.empty())
        return {};
    return std::string(name) + ": " + SpokenCaption(caption);
}

TRect ToImageData(const TCanvas &canvas, const TRect &area, std::vector<std::uint32_t> &rgba)
{
    const int left = std::clamp(area.Left, 0, canvas.width());
    // Clamping from left, not 0, keeps the width from going negative, which would wrap in the
    // unsigned size below. An inverted or outside area comes out empty.
    const int right = std::clamp(area.Right, left, canvas.width());
    const int top = std::clamp(area.Top, 0, canvas.height());
    const int bottom = std::clamp(area.Bottom, top, canvas.height());
    rgba.resize(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
    auto out = rgba.begin();
    for (int y = top; y < bottom; ++y) {
        const TColor *row = canvas.bits() + static_cast<std::size_t>(y) * canvas.width();
        // Red and blue trade places, alpha and green stay: 0xFF112233 becomes 0xFF332211.
        for (int x = left; x < right; ++x) {
            // Little-endian words: 0xAABBGGRR lies as R, G, B, A.
            const TColor p = row[x];
            *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
    }
    return {left, top, right, bottom};
}

} // namespace torvimo::web
