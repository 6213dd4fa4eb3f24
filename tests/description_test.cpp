// Window descriptions read into plain values, and the faults that stop a window being built.
#include "description.h"

#include <gtest/gtest.h>

namespace torvimo {
namespace {

TEST(WindowDescription, ReadsEverySettingTheGameUses)
{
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
    EXPECT_EQ(d.BorderIcons, biSystemMenu | biMinimize);
    EXPECT_EQ(d.ClientWidth, 400);
    EXPECT_EQ(d.ClientHeight, 250);
    EXPECT_EQ(d.Position, poScreenCenter);
    EXPECT_EQ(d.Font.Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d.Font.Height, -12);
    EXPECT_EQ(d.OnKeyUp, "U");
    ASSERT_EQ(d.Components.size(), 3u);
    EXPECT_TRUE(d.Components[0].ClientAligned);
    EXPECT_FALSE(d.Components[0].Visible);
    ASSERT_EQ(d.Components[1].Items.size(), 2u);
    EXPECT_EQ(d.Components[1].Items[0].ShortCut, 113);
    EXPECT_EQ(d.Components[1].Items[0].OnClick, "Go");
    EXPECT_EQ(d.Components[1].Items[1].Caption, "   残り時間:");
    EXPECT_TRUE(d.Components[1].Items[1].Enabled);
    EXPECT_FALSE(d.Components[2].Enabled);
    EXPECT_EQ(d.Components[2].Interval, 30);
}

TEST(WindowDescription, FaultsAreNamed)
{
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
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace torvimo
