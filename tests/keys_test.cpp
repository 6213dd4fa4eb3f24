/*
 * Runs one table of menu captions through ShowCaption and SpokenCaption, checking the text drawn,
 * the position of the access key and the text spoken.
 */
#include "keys.h"

#include <gtest/gtest.h>

namespace torvimo {
namespace {

TEST(CaptionTest, AmpersandMarksTheAccessKeyAndGoes)
{
    struct Case
    {
        const char *caption;
        const char *shown;
        // A byte offset into shown, not caption: in "Fish & chips" the c is at 7, and three spaces
        // plus six bytes of text give 9.
        std::size_t accessIndex;
        // Has no marks and no leading spaces, so a blank caption gives an empty string.
        const char *spoken;
    };
    const Case cases[] = {
        {"&Start(F2)", "Start(F2)", 0, "Start(F2)"},
        {"    Score:", "    Score:", std::string::npos, "Score:"},
        {"Fish && &chips", "Fish & chips", 7, "Fish & chips"},
        {"A&&B", "A&B", std::string::npos, "A&B"},
        // Only the first mark counts; one at the end marks nothing.
        {"&a&b", "ab", 0, "ab"},
        {"end&", "end", std::string::npos, "end"},
        {"  ", "  ", std::string::npos, ""},
        {"   \xE6\xAE\x8B\xE3\x82\x8A&1",
         "   \xE6\xAE\x8B\xE3\x82\x8A"
         "1",
         9,
         "\xE6\xAE\x8B\xE3\x82\x8A"
         "1"},
    };
    for (const Case &c : cases) {
        const ShownCaption shown = ShowCaption(c.caption);
        EXPECT_EQ(shown.text, c.shown) << c.caption;
        EXPECT_EQ(shown.accessIndex, c.accessIndex) << c.caption;
        EXPECT_EQ(SpokenCaption(c.caption), c.spoken) << c.caption;
    }
}

} // namespace
} // namespace torvimo
