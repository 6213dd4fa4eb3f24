// Windows and the application object in the page: the window is the page's window area, its
// keys are the page's keys, and the browser's event loop is the message loop.
#include "gamepads.h"
#include "native.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace torvimo {

namespace {

constexpr std::uint16_t VK_MENU = 18;
constexpr std::uint16_t VK_LEFT = 37;
constexpr std::uint16_t VK_DOWN = 40;
constexpr std::uint16_t VK_F10 = 121;

// The enabled entry whose access key this is, if any.
TMenuItem *accessKeyEntry(const TForm &form, std::uint16_t key)
{
    if (!form.Menu())
        return nullptr;
    for (const auto &item : form.Menu()->Items()) {
        if (item->Enabled() && web::AccessKey(item->Caption()) == key)
            return item.get();
    }
    return nullptr;
}

// Keys the window answers, whose own action in the browser would get in the way: the arrows
// would scroll, the menu shortcuts and access keys are the game's, and Alt alone or F10
// would take the keyboard to the browser's menu.
bool windowKey(const TForm &form, std::uint16_t key, TShiftState shift)
{
    if ((key >= VK_LEFT && key <= VK_DOWN) || key == VK_MENU || key == VK_F10)
        return true;
    if ((shift & ssAlt) && accessKeyEntry(form, key))
        return true;
    if (!form.Menu())
        return false;
    const TShortCut shortCut = ShortCut(key, shift);
    for (const auto &item : form.Menu()->Items()) {
        if (item->ShortCut() == shortCut)
            return true;
    }
    return false;
}

EM_BOOL keyEvent(int type, const EmscriptenKeyboardEvent *event, void *)
{
    TForm *form = Application ? Application->MainForm() : nullptr;
    if (!form)
        return EM_FALSE;
    const std::uint16_t key = web::VirtualKey(event->key, event->code, event->keyCode);
    const TShiftState shift = ShiftState(event->shiftKey, event->altKey, event->ctrlKey);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        // An auto-repeated press counts as a press, as on the desktop.
        form->KeyDown(key, shift);
        if (TMenuItem *entry = (shift & ssAlt) ? accessKeyEntry(*form, key) : nullptr)
            entry->Click();
    } else {
        form->KeyUp(key, shift);
    }
    return windowKey(*form, key, shift) ? EM_TRUE : EM_FALSE;
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent *event, void *)
{
    TTimer::Pause(event->hidden != 0);
    return EM_FALSE;
}

} // namespace

TForm::TForm()
    : TComponent(std::string())
    , native_(std::make_unique<Native>())
{
    Native &n = *native_;
    n.element = torvimo_form_create();
    n.menuBar = n.element + 1;
    n.client = n.element + 2;
}

TForm::~TForm()
{
    // Components hold elements inside the window's; they go first.
    components_.clear();
    torvimo_element_remove(native_->element);
}

void TForm::applyWindow()
{
    // The window draws no text of its own: its font is the menu bar's, as the page has no
    // system menu font to take.
    torvimo_form_apply(native_->element, caption_.c_str(), menu_ ? menu_->Name().c_str() : "",
                       menu_ ? 1 : 0, font_.Name.c_str(), font_.Height < 0 ? -font_.Height : 0);
}

void TForm::applyClientSize()
{
    torvimo_form_client_size(native_->element, clientWidth_, clientHeight_);
}

// The page has no screen to centre on: the window takes the page's top left, where the
// playfield's pixels fall on whole device pixels.
void TForm::Show()
{
    torvimo_element_visible(native_->element, 1);
}

TApplication::TApplication(int, char **)
    : native_(std::make_unique<Native>())
{
    Application = this;
}

TApplication::~TApplication()
{
    forms_.clear();
    if (Application == this)
        Application = nullptr;
}

bool TApplication::Initialize()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, keyEvent);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, keyEvent);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
    torvimo_pads_watch();
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        TTimer::Pause(visibility.hidden != 0);
    return true;
}

void TApplication::applyTitle()
{
    torvimo_page_title(title_.c_str());
}

// A page has no desktop entry to belong to.
void TApplication::applyDesktopId() {}

// The browser runs the events: the program's state stays where it is, the application object
// with it, and the page goes on with the browser's own loop.
int TApplication::run(TForm &)
{
    torvimo_page_ready();
    emscripten_exit_with_live_runtime();
}

} // namespace torvimo

extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_menu_click(void *item)
{
    static_cast<torvimo::TMenuItem *>(item)->Click();
}

// The page's controls besides the keyboard, the gamepads and the touch pad: a direction held
// or let go, by the virtual-key code of its arrow, and their one button.
extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_input_hold(int key, int down)
{
    if (torvimo::TForm *form = torvimo::Application ? torvimo::Application->MainForm() : nullptr)
        form->Hold(static_cast<std::uint16_t>(key), down != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_input_confirm()
{
    if (torvimo::TForm *form = torvimo::Application ? torvimo::Application->MainForm() : nullptr)
        form->Confirm();
}

namespace {

torvimo::Gamepads &pads()
{
    static torvimo::Gamepads pads(torvimo_input_hold, torvimo_input_confirm);
    return pads;
}

} // namespace

// A gamepad as the browser shows it: its left stick, and as bits the d-pad's left, up, right
// and down, Start and A.
extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_pad_read(int pad, double x, double y, int buttons)
{
    const auto bit = [buttons](int i) { return (buttons >> i & 1) != 0; };
    pads().Read(pad, {x, y, bit(0), bit(1), bit(2), bit(3), bit(4), bit(5)});
}

extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_pad_change(int pad, int connected)
{
    if (connected)
        pads().Connected(pad);
    else
        pads().Lost(pad);
}
