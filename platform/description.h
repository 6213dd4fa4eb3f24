// A window description read from JSON into plain values, checked whole before anything is
// built from it.
#pragma once

#include "forms.h"

#include <string>
#include <string_view>
#include <vector>

namespace torvimo {

struct MenuItemDescription
{
    std::string Name;
    std::string Caption;
    TShortCut ShortCut = 0;
    bool Enabled = true;
    std::string OnClick;
};

struct ComponentDescription
{
    std::string Name;
    std::string Class; // "TImage", "TTimer" or "TMainMenu"
    // TImage
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool ClientAligned = false;
    bool Visible = true;
    // TTimer
    bool Enabled = true;
    int Interval = 1000;
    std::string OnTimer;
    // TMainMenu
    std::vector<MenuItemDescription> Items;
};

struct FormDescription
{
    std::string Name;
    std::string Class;
    std::string Caption;
    TBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TPosition Position = poDesigned;
    TFont Font;
    bool KeyPreview = false;
    std::string Menu; // the name of a TMainMenu among the components, or empty
    std::string OnCreate;
    std::string OnKeyDown;
    std::string OnKeyUp;
    std::vector<ComponentDescription> Components;
};

// Throws std::runtime_error("window description: ...") for text that is not JSON, an
// unknown property, class, border style or border icon, a value of the wrong type, a
// missing or repeated name, or a menu that names no TMainMenu.
FormDescription ParseFormDescription(std::string_view json);

} // namespace torvimo
