// A window description as constant data of its form class. The build makes it from the
// form's JSON text (cmake/form_description.py), which it checks whole; the components go
// to the form's members and the events to its methods by pointer, so that the compiler
// checks every name.
#pragma once

#include "keys.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace torvimo {

class TComponent;
class TImage;
class TMainMenu;
class TMenuItem;
class TTimer;

enum TBorderStyle { bsSizeable, bsSingle };

using TBorderIcons = std::uint8_t;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

enum TPosition { poDesigned, poScreenCenter };

template <class Form> using TNotifyMethod = void (Form::*)(TComponent *Sender);
template <class Form>
using TKeyMethod = void (Form::*)(TComponent *Sender, std::uint16_t &Key, TShiftState Shift);

template <class Form> struct MenuItemDescription
{
    TMenuItem *Form::*Member = nullptr;
    std::string_view Name;
    std::string_view Caption;
    TShortCut ShortCut = 0;
    bool Enabled = true;
    TNotifyMethod<Form> OnClick = nullptr;
};

enum class ComponentKind : std::uint8_t { Image, Timer, MainMenu };

// One component; the member that holds it is the one of its kind.
template <class Form> struct ComponentDescription
{
    ComponentKind Kind = ComponentKind::Image;
    std::string_view Name;
    TImage *Form::*Image = nullptr;
    TTimer *Form::*Timer = nullptr;
    TMainMenu *Form::*MainMenu = nullptr;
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
    TNotifyMethod<Form> OnTimer = nullptr;
    // TMainMenu
    std::span<const MenuItemDescription<Form>> Items = {};
};

struct FontDescription
{
    std::string_view Name;
    int Height = 0;
};

template <class Form> struct FormDescription
{
    std::string_view Name;
    std::string_view Caption;
    TBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TPosition Position = poDesigned;
    FontDescription Font;
    TMainMenu *Form::*Menu = nullptr;
    TNotifyMethod<Form> OnCreate = nullptr;
    TKeyMethod<Form> OnKeyDown = nullptr;
    TKeyMethod<Form> OnKeyUp = nullptr;
    // In declaration order, which is the order they are made in.
    std::span<const ComponentDescription<Form>> Components = {};
};

} // namespace torvimo
