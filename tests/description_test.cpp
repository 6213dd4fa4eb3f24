// Window descriptions read into plain values, and the faults that stop a window being built.
#include "description.h"

#include <gtest/gtest.h>

namespace torvimo {
namespace {

// One description sets each kind of value: text, enumerations, a flag list, numbers, a nested
// font, handler names, and components with menu items.
TEST(WindowDescription, ReadsEverySettingTheGameUses)
{
    // The literal needs its json delimiter: the caption "&Start(F2)" contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    const FormDescription d = ParseFormDescription(R"json({
        "Name": "Form1", "Class": "TForm1", "Caption": "Torvimo", "BorderStyle": "bsSingle",
        "BorderIcons": ["biSystemMenu", "biMinimize"], "ClientWidth": 400, "ClientHeight": 250,
        "Position": "poScreenCenter", "KeyPreview": false, "Menu": "M",
        "Font": {"Name": "ＭＳ Ｐゴシック", "Height": -12, "Color": "clWindowText"},
        "OnCreate": "C", "OnKeyDown": "D", "OnKeyUp": "U",
        "Components": [
            {"Name": "I", "Class": "TImage", "Width": 400, "Height": 250, "Align": "alClient",
             "Visible": false},
            {"Name": "M", "Class": "TMainMenu", "Items": [
                {"Name": "S", "Caption": "&Start(F2)", "ShortCut": 113, "OnClick": "Go"},
                {"Name": "L", "Caption": "   残り時間:"}]},
            {"Name": "T", "Class": "TTimer", "Enabled": false, "Interval": 30, "OnTimer": "Tick"}
        ]})json");
    EXPECT_EQ(d.Caption, "Torvimo");
    EXPECT_EQ(d.BorderStyle, bsSingle);
    // The array of icon names folds into one set of bit flags, so the order of the names does not
    // matter.
    EXPECT_EQ(d.BorderIcons, biSystemMenu | biMinimize);
    EXPECT_EQ(d.ClientWidth, 400);
    EXPECT_EQ(d.ClientHeight, 250);
    EXPECT_EQ(d.Position, poScreenCenter);
    EXPECT_EQ(d.Font.Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d.Font.Height, -12);
    EXPECT_EQ(d.OnKeyUp, "U");
    // The size checks before indexing are ASSERTs, so a short list ends the test instead of
    // reading past its end.
    ASSERT_EQ(d.Components.size(), 3u);
    EXPECT_TRUE(d.Components[0].ClientAligned);
    EXPECT_FALSE(d.Components[0].Visible);
    ASSERT_EQ(d.Components[1].Items.size(), 2u);
    // 113 is the virtual key code of F2, held as a plain number.
    EXPECT_EQ(d.Components[1].Items[0].ShortCut, 113);
    EXPECT_EQ(d.Components[1].Items[0].OnClick, "Go");
    // Leading spaces belong to the caption and must survive.
    EXPECT_EQ(d.Components[1].Items[1].Caption, "   残り時間:");
    // This item says nothing of Enabled, so the default shows here, while the timer below is
    // switched off explicitly.
    EXPECT_TRUE(d.Components[1].Items[1].Enabled);
    EXPECT_FALSE(d.Components[2].Enabled);
    EXPECT_EQ(d.Components[2].Interval, 30);
}

TEST(WindowDescription, FaultsAreNamed)
{
    // Each text is paired with a fragment its message must contain. Menu items share one set of
    // names with the components, so item M inside menu M is a repeat. The last case names a
    // component that exists but is a timer, so Menu has to match by kind as well as by name.
    const std::pair<const char *, const char *> cases[] = {
        {"", "not valid JSON"},
        {"[1, 2]", "not an object"},
        {R"({"Caption": 3})", "Caption has the wrong type"},
        {R"({"Position": "poDefault"})", "unknown position"},
        {R"({"BorderStyle": "bsNone"})", "unknown border style"},
        {R"({"Components": [{"Class": "TImage"}]})", "missing or repeated name"},
        {R"({"Components": [{"Name": "M", "Class": "TMainMenu", "Items": [{"Name": "M"}]}]})",
         "missing or repeated name 'M'"},
        {R"({"Components": [{"Name": "M", "Class": "TMainMenu",
                             "Items": [{"Name": "A", "ShortCut": 70000}]}]})",
         "shortcut out of range"},
        {R"({"Menu": "T", "Components": [{"Name": "T", "Class": "TTimer"}]})", "no menu T"},
    };
    for (const auto &[json, expected] : cases) {
        SCOPED_TRACE(json);
        try {
            ParseFormDescription(json);
            ADD_FAILURE() << "accepted a faulty description";
        } catch (const std::runtime_error &error) {
            // Only a fragment is compared, so the wording around it may change. An exception not
            // derived from std::runtime_error would leave the loop and fail the test.
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

TEST(WindowDescription, OnlyPlainJsonIsRead)
{
    // Nesting is bounded, not followed until the stack runs out.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Ordinary literals are used where the parser must receive real bytes: a raw tab, E0 80 AF (an
    // overlong form of "/") and ED A0 80 (the surrogate D800 encoded directly).
    const std::string malformed[] = {
        R"({"Caption": "A",})",
        R"({"Caption": "A"} x)",
        R"({"Caption": "A)",
        "{\"Caption\": \"a\tb\"}",
        R"({"Caption": "\x"})",
        R"({"Caption": "\ud800"})",
        "{\"Caption\": \"\xE0\x80\xAF\"}",
        "{\"Caption\": \"\xED\xA0\x80\"}",
        R"({"ClientWidth": 01})",
        R"({"ClientWidth": 1.})",
        R"({"ClientWidth": -})",
        R"({/* */})",
        R"({'Caption': "A"})",
        R"({"KeyPreview": tru})",
        deep,
    };
    for (const std::string &json : malformed) {
        // The nested case is 200000 characters long, so the trace shows only the start.
        SCOPED_TRACE(json.substr(0, 40));
        try {
            ParseFormDescription(json);
            ADD_FAILURE() << "accepted malformed JSON";
        } catch (const std::runtime_error &error) {
            // One message for all of them shows that the JSON reading refused the text, not a
            // later check of a setting.
            EXPECT_NE(std::string(error.what()).find("not valid JSON"), std::string::npos)
                << error.what();
        }
    }
}

TEST(WindowDescription, ValuesReadAsJsonMeansThem)
{
    const FormDescription d = ParseFormDescription(R"( {
        "Caption": "x", "Caption": "\u00e9\ud83d\ude00\"\\\/\n時",
        "ClientWidth": 2.9e2, "ClientHeight": 1E1, "KeyPreview": true,
        "BorderIcons": [],
        "Components": [{"Name": "T", "Class": "TTimer", "Interval": 0, "Enabled": false}]
    } )");
    // The later of two equal keys wins. The pair d83d de00 joins into U+1F600, four bytes in
    // UTF-8, and the unescaped character passes through as its own three bytes.
    EXPECT_EQ(d.Caption, "\xC3\xA9\xF0\x9F\x98\x80\"\\/\n\xE6\x99\x82");
    // 2.9e2 is the whole number 290; reading that stopped at the point would give 2.
    EXPECT_EQ(d.ClientWidth, 290);
    EXPECT_EQ(d.ClientHeight, 10);
    EXPECT_TRUE(d.KeyPreview);
    EXPECT_EQ(d.BorderIcons, 0);
    ASSERT_EQ(d.Components.size(), 1u);
    // A written 0 is kept and not mistaken for an absent setting.
    EXPECT_EQ(d.Components[0].Interval, 0);
    EXPECT_FALSE(d.Components[0].Enabled);
}

} // namespace
} // namespace torvimo
