// Gamepads in the page: the page library's poller (gamepad_library.js) reads the browser's
// pads and turns them into the window's arrow keys and its default command.
#include "native.h"

#include <emscripten/emscripten.h>

#include <array>

namespace torvimo {

namespace {

constexpr std::array<std::uint16_t, 4> ARROWS = {37, 38, 39, 40};

TForm *padForm()
{
    // While a message box is open the window takes no input, from a pad neither.
    if (!Application || web::MessageBoxOpen())
        return nullptr;
    return Application->MainForm();
}

// The window's default command: the first menu entry with a shortcut.
TMenuItem *defaultCommand()
{
    TForm *form = Application ? Application->MainForm() : nullptr;
    if (!form || !form->Menu())
        return nullptr;
    for (const auto &item : form->Menu()->Items()) {
        if (item->ShortCut() != 0)
            return item.get();
    }
    return nullptr;
}

} // namespace

void web::WatchPads()
{
    torvimo_pads_watch();
}

// A browser that a page listens to for pads polls its devices many times a second whether a
// pad is there or not, at a cost in CPU that is no small part of a whole game's. So while a
// game is played with no pad connected nobody listens; a pad that comes then is seen as soon
// as the default command can be chosen again.
void web::UpdatePadWatch()
{
    const TMenuItem *command = defaultCommand();
    torvimo_pads_wanted(!command || command->Enabled() ? 1 : 0);
}

} // namespace torvimo

// A pad's direction went down or came up: the arrow key of that virtual-key code does the
// same, with no modifiers.
extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_pad_arrow(int key, int down)
{
    if (torvimo::TForm *form = torvimo::padForm()) {
        if (down)
            form->KeyDown(static_cast<std::uint16_t>(key), 0);
        else
            form->KeyUp(static_cast<std::uint16_t>(key), 0);
    }
}

// A pad came or went: every arrow lets go, whatever holds it, as its key-up may never come.
extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_pad_release()
{
    if (torvimo::TForm *form = torvimo::padForm()) {
        for (const std::uint16_t key : torvimo::ARROWS)
            form->KeyUp(key, 0);
    }
}

// A pad's Start or A: the window's default command, the first menu entry with a shortcut, if
// it is enabled.
extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_pad_confirm()
{
    if (!torvimo::padForm())
        return;
    if (torvimo::TMenuItem *command = torvimo::defaultCommand(); command && command->Enabled())
        command->Click();
}
