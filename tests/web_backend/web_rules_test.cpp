#include "web_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace torvimo::web {
namespace {

TEST(VirtualKeyTest, KeyEventsGiveTheDesktopsCodes)
{
    struct Case
    {
        const char *key;
        const char *code;
        unsigned keyCode;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"ArrowLeft", "ArrowLeft", 0, 37},
        {"ArrowUp", "ArrowUp", 0, 38},
        {"ArrowRight", "ArrowRight", 0, 39},
        {"ArrowDown", "ArrowDown", 0, 40},
        // The keypad's arrows with Num Lock off are arrows too.
        {"ArrowLeft", "Numpad4", 100, 37},
        {"F2", "F2", 0, 113},
        {"F10", "F10", 0, 121},
        {"F24", "F24", 0, 135},
        {"Enter", "Enter", 0, 13},
        {"Escape", "Escape", 0, 27},
        {"Alt", "AltLeft", 0, 18},
        {"s", "KeyS", 0, 'S'},
        {"S", "KeyS", 0, 'S'},
        // A letter follows the layout, not the key's place.
        {"a", "KeyQ", 0, 'A'},
        // Alt turned the letter into another character: its place decides.
        {"\xC3\x9F", "KeyS", 0, 'S'},
        {"@", "Digit2", 0, '2'},
        // Names the codes do not know fall back to the legacy code, within a byte.
        {"Unidentified", "", 173, 173},
        {"Unidentified", "", 300, 0},
        {"F25", "", 0, 0},
        {"Fx", "", 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VirtualKey(c.key, c.code, c.keyCode), c.expected) << c.key << " " << c.code;
}

TEST(CaptionTest, AmpersandMarksTheAccessKey)
{
    struct Case
    {
        const char *caption;
        std::uint16_t accessKey;
    };
    const Case cases[] = {
        {"&Start(F2)", 'S'},
        {"    Score:", 0},
        {"Fish && &chips", 'C'},
        {"A&&B", 0},
        // Only the first mark counts; one at the end marks nothing.
        {"&a&b", 'A'},
        {"end&", 0},
        {"   \xE6\xAE\x8B\xE3\x82\x8A&1", '1'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccessKey(c.caption), c.accessKey) << c.caption;
}

TEST(CaptionTest, ValueEntriesAreNamedByTheirLabel)
{
    EXPECT_EQ(AccessibleLabel("Score", "3"), "Score: 3");
    EXPECT_EQ(AccessibleLabel("Time", " &30 "), "Time: 30");
    EXPECT_EQ(AccessibleLabel("", "3"), "");
}

TEST(ImageDataTest, AreaIsCopiedWithRedAndBlueSwapped)
{
    TCanvas canvas(4, 3);
    canvas.Brush.Color = 0xFF112233;
    canvas.FillRect({0, 0, 4, 3});
    canvas.Brush.Color = colors::clRed;
    canvas.FillRect({1, 1, 2, 2});
    canvas.Brush.Color = colors::clLime;
    canvas.FillRect({2, 1, 3, 2});
    canvas.Brush.Color = 0x80ABCDEF;
    canvas.FillRect({1, 2, 2, 3});

    std::vector<std::uint32_t> rgba(99, 7);
    EXPECT_EQ(ToImageData(canvas, {1, 1, 3, 3}, rgba), (TRect{1, 1, 3, 3}));
    // Words as a little-endian machine reads bytes R, G, B, A.
    const std::vector<std::uint32_t> expected{0xFF0000FF, 0xFF00FF00, 0x80EFCDAB, 0xFF332211};
    EXPECT_EQ(rgba, expected);
}

TEST(ImageDataTest, AreaIsCutToTheCanvas)
{
    TCanvas canvas(4, 3);
    std::vector<std::uint32_t> rgba;
    EXPECT_EQ(ToImageData(canvas, {-2, 2, 9, 9}, rgba), (TRect{0, 2, 4, 3}));
    EXPECT_EQ(rgba.size(), 4u);
    EXPECT_EQ(ToImageData(canvas, {5, 0, 9, 9}, rgba), (TRect{4, 0, 4, 3}));
    EXPECT_TRUE(rgba.empty());
}

} // namespace
} // namespace torvimo::web
