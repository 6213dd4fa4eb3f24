// Menu entries, timers and images on Win32.
#include "native.h"

#include <timeapi.h>

#include <algorithm>

namespace torvimo {

namespace {

// After a caption or state change the bar is drawn again, and the window keeps its client
// size should the bar now take more or fewer rows.
void menuChanged(TForm &form)
{
    TForm::Native &native = form.native();
    if (GetMenu(native.window) != native.menuBar)
        return;
    DrawMenuBar(native.window);
    native.fitClient();
}

void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    reinterpret_cast<TTimer *>(id)->Woke();
}

// One message-only window holds every timer, each under its own address as the timer's id;
// DispatchMessage calls the procedure given with the timer, in any message loop, the
// message boxes' among them. A timer killed has no WM_TIMER still to come: the system makes
// the message when the queue is read.
HWND timerWindow()
{
    static const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                               nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

} // namespace

TMenuItem::TMenuItem(std::string name, TMainMenu &menu)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    Native &n = *native_;
    TForm::Native &form = menu.form().native();
    n.bar = form.menuBar;
    n.id = win32::FirstMenuCommand + static_cast<UINT>(form.items.size());
    form.items.push_back(this);
    // A top-level entry with no submenu: choosing it sends the form its command.
    AppendMenuW(n.bar, MF_STRING, n.id, L"");
}

TMenuItem::~TMenuItem()
{
    Native &n = *native_;
    DeleteMenu(n.bar, n.id, MF_BYCOMMAND);
    menu_->form().native().items[n.id - win32::FirstMenuCommand] = nullptr;
    menuChanged(menu_->form());
}

void TMenuItem::applyCaption()
{
    Native &n = *native_;
    std::wstring text = win32::Wide(caption_);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    info.fType = MFT_STRING;
    info.dwTypeData = text.data();
    SetMenuItemInfoW(n.bar, n.id, FALSE, &info);
    if (!accessibleName_.empty())
        win32::AnnotateMenuEntry(n.bar, n.id, accessibleName_, caption_);
    menuChanged(menu_->form());
}

void TMenuItem::applyEnabled()
{
    Native &n = *native_;
    EnableMenuItem(n.bar, n.id, MF_BYCOMMAND | (enabled_ ? MF_ENABLED : MF_GRAYED));
    menuChanged(menu_->form());
}

void TMenuItem::applyAccessibleName()
{
    win32::AnnotateMenuEntry(native_->bar, native_->id, accessibleName_, caption_);
}

// The timers' window is made with the first timer, as the form is: making a window takes
// Wine tens of milliseconds, which on the first Start would hold back the game's clock.
TTimer::TTimer(std::string name)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    timerWindow();
}

TTimer::~TTimer()
{
    setEnabled(false);
}

// Setting the timer again replaces its last setting.
bool TTimer::arm(TickSchedule::Clock::time_point due)
{
    using SetCoalescableTimerFunction = UINT_PTR(WINAPI *)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
    // From Windows 8 on, a timer that the system never delays to save power; nullptr before.
    static const auto setCoalescableTimer = win32::SystemFunction<SetCoalescableTimerFunction>(
        GetModuleHandleW(L"user32.dll"), "SetCoalescableTimer");
    Native &n = *native_;
    const HWND window = timerWindow();
    if (!window)
        return false;
    const auto delay = untilDue(due).count();
    const UINT elapse = static_cast<UINT>(std::max<decltype(delay)>(delay, USER_TIMER_MINIMUM));
    const auto id = reinterpret_cast<UINT_PTR>(this);
    const bool armed = setCoalescableTimer ? setCoalescableTimer(window, id, elapse, timerProc,
                                                                 TIMERV_NO_COALESCING)
                                           : SetTimer(window, id, elapse, timerProc);
    if (!armed)
        return false;
    // Windows' default timer resolution of about 15.6 ms would make a 30 ms timer fire
    // every 31.2 ms; at 1 ms every tick comes within a millisecond of its due time.
    if (!n.armed)
        timeBeginPeriod(1);
    n.armed = true;
    return true;
}

void TTimer::disarm()
{
    Native &n = *native_;
    if (!n.armed)
        return;
    KillTimer(timerWindow(), reinterpret_cast<UINT_PTR>(this));
    timeEndPeriod(1);
    n.armed = false;
}

TImage::TImage(std::string name, TForm &form)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->form = &form;
    form.native().images.push_back(this);
}

TImage::~TImage()
{
    std::erase(native_->form->native().images, this);
}

void TImage::canvasMade()
{
    BITMAPINFOHEADER &header = native_->info.bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = canvas_->width();
    // Negative: rows from the top down, as the canvas keeps them.
    header.biHeight = -canvas_->height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    Repaint();
}

void TImage::Repaint()
{
    const TRect whole{0, 0, bounds_.Right - bounds_.Left, bounds_.Bottom - bounds_.Top};
    Repaint(std::span<const TRect>(&whole, 1));
}

// Only the areas that changed are invalidated, and the window paints them before the tick
// returns.
void TImage::Repaint(std::span<const TRect> areas)
{
    TForm::Native &form = native_->form->native();
    if (!visible_)
        return;
    for (const TRect &area : areas) {
        const RECT dirty = form.deviceRect({bounds_.Left + area.Left, bounds_.Top + area.Top,
                                            bounds_.Left + area.Right, bounds_.Top + area.Bottom});
        InvalidateRect(form.window, &dirty, FALSE);
    }
    UpdateWindow(form.window);
}

// The image covers the client area: the window's own client object stands for it.
void TImage::applyAccessibleName()
{
    win32::AnnotateClientArea(native_->form->native().window, accessibleName_);
}

void TImage::applyBounds()
{
    InvalidateRect(native_->form->native().window, nullptr, FALSE);
}

void TImage::applyVisible()
{
    InvalidateRect(native_->form->native().window, nullptr, FALSE);
}

} // namespace torvimo
