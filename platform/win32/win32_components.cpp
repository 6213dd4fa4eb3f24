// Menu entries, timers and images on Win32.
#include "native.h"

#include <timeapi.h>

#include <algorithm>

namespace torvimo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t TimerClass[] = L"TorvimoTimer";
constexpr UINT_PTR TimerId = 1;
// After a stall of this many periods (a suspended machine, a debugger) a timer starts its
// schedule afresh instead of making up for the lost ticks in a burst.
constexpr int StallPeriods = 4;
// How early a WM_TIMER may come and still count as the tick: the system's timers keep whole
// milliseconds.
constexpr auto EarlyTick = std::chrono::milliseconds(2);

// Every timer of the program, for the message loop to fire those that are due.
std::vector<TTimer *> timers;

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

// Arms the timer for its next due time, to the millisecond, and never early.
bool arm(TTimer::Native &timer, Clock::time_point now)
{
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count();
    const UINT elapse = static_cast<UINT>(std::max<decltype(delay)>(delay, USER_TIMER_MINIMUM));
    if (timer.setCoalescableTimer)
        return timer.setCoalescableTimer(timer.window, TimerId, elapse, nullptr,
                                         TIMERV_NO_COALESCING) != 0;
    return SetTimer(timer.window, TimerId, elapse, nullptr) != 0;
}

// The tick: the next one is armed before the handler runs, which may stop the timer.
void timerFired(TTimer &timer, Clock::time_point now)
{
    TTimer::Native &native = timer.native();
    const auto period = std::chrono::milliseconds(timer.Interval());
    native.due += period;
    if (now - native.due > StallPeriods * period)
        native.due = now + period;
    arm(native, now);
    timer.Fire();
}

LRESULT CALLBACK timerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER && wParam == TimerId) {
        auto *timer = reinterpret_cast<TTimer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!timer || !timer->native().running)
            return 0;
        // Due already fired by the message loop, the timer was armed again for its next
        // tick; a WM_TIMER from before that is not one.
        const auto now = Clock::now();
        if (now + EarlyTick < timer->native().due)
            arm(timer->native(), now);
        else
            timerFired(*timer, now);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

HWND makeTimerWindow(TTimer &timer)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = timerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = TimerClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    const HWND window = CreateWindowExW(0, TimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        instance, nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&timer));
    return window;
}

} // namespace

namespace win32 {

void FireDueTimers()
{
    const auto now = Clock::now();
    // By index: a handler may stop and start timers, or show a message box whose own loop
    // fires them meanwhile.
    for (std::size_t i = 0; i < timers.size(); ++i) {
        TTimer::Native &native = timers[i]->native();
        if (native.running && native.due <= now)
            timerFired(*timers[i], now);
    }
}

} // namespace win32

TMenuItem::TMenuItem(std::string name, TMainMenu &menu)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    Native &n = *native_;
    TForm::Native &form = menu.form().native();
    n.form = &menu.form();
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
    n.form->native().items[n.id - win32::FirstMenuCommand] = nullptr;
    menuChanged(*n.form);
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
    menuChanged(*n.form);
}

void TMenuItem::applyEnabled()
{
    Native &n = *native_;
    EnableMenuItem(n.bar, n.id, MF_BYCOMMAND | (enabled_ ? MF_ENABLED : MF_GRAYED));
    menuChanged(*n.form);
}

void TMenuItem::applyAccessibleName()
{
    win32::AnnotateMenuEntry(native_->bar, native_->id, accessibleName_, caption_);
}

TTimer::TTimer(std::string name)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->window = makeTimerWindow(*this);
    native_->setCoalescableTimer = win32::SystemFunction<Native::SetCoalescableTimerFunction>(
        L"user32.dll", "SetCoalescableTimer");
    timers.push_back(this);
}

TTimer::~TTimer()
{
    std::erase(timers, this);
    stop();
    if (native_->window)
        DestroyWindow(native_->window);
}

bool TTimer::start()
{
    Native &n = *native_;
    if (!n.window)
        return false;
    const auto now = Clock::now();
    n.due = now + std::chrono::milliseconds(interval_);
    if (!arm(n, now))
        return false;
    // Windows' default timer resolution of about 15.6 ms would make a 30 ms timer fire
    // every 31.2 ms; at 1 ms every tick comes within a millisecond of its due time.
    timeBeginPeriod(1);
    n.running = true;
    return true;
}

void TTimer::stop()
{
    Native &n = *native_;
    if (!n.running)
        return;
    KillTimer(n.window, TimerId);
    timeEndPeriod(1);
    n.running = false;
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
