// Windows and the application object on Win32.
#include "dialogs.h"
#include "native.h"

#include <dbt.h>
#include <objbase.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace torvimo {

namespace win32 {

std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

void CentreOnWorkArea(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT &area = monitor.rcWork;
    RECT frame;
    GetWindowRect(window, &frame);
    const TRect placed = CentredFrame(frame.right - frame.left, frame.bottom - frame.top,
                                      {area.left, area.top, area.right, area.bottom});
    SetWindowPos(window, nullptr, placed.Left, placed.Top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace win32

namespace {

constexpr wchar_t FormClass[] = L"TorvimoForm";
// The installer and the uninstaller do not replace or remove the program while a copy runs
// (res/windows/installer.nsi); in the player's session only.
constexpr wchar_t RunningMutex[] = L"Local\\org.torvimo.Torvimo";
// Posted to the form to hand the focus back to an open message box.
constexpr UINT ActivateBox = WM_APP + 1;

// The whole-number factor by which a window at this DPI scales the playfield: 96 DPI and
// below is 1, and a fraction rounds to the nearest whole number, half up.
int scaleFor(UINT dpi)
{
    return std::max(1, static_cast<int>((dpi + 48) / 96));
}

// The DPI of the window's monitor where Windows tells it (from Windows 10 version 1607),
// else the system's DPI.
UINT windowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
    if (const auto getDpiForWindow = win32::SystemFunction<GetDpiForWindowFunction>(
            GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"))
        return getDpiForWindow(window);
    // Before, a window learns its monitor's DPI only when it changes (WM_DPICHANGED, from
    // Windows 8.1 on); until then the system's DPI stands for it.
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

LRESULT CALLBACK formProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto *form = static_cast<TForm::Native *>(
            reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<TForm::Native *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, msg, wParam, lParam);
    return form->message(msg, wParam, lParam);
}

void registerFormClass()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = formProc;
    windowClass.hInstance = instance;
    // The system takes the small icon from the same resource, in the size it needs.
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = FormClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the window class");
}

TShiftState shiftState()
{
    return ShiftState(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0,
                      GetKeyState(VK_CONTROL) < 0);
}

} // namespace

LRESULT TForm::Native::message(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // An auto-repeated press arrives as another key-down, as the form wants it.
        form.KeyDown(static_cast<std::uint16_t>(wParam), shiftState());
        // Alt combinations and F10 go on to the system: Alt+F4 closes, Alt+S chooses Start.
        if (msg == WM_KEYDOWN)
            return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        form.KeyUp(static_cast<std::uint16_t>(wParam), shiftState());
        if (msg == WM_KEYUP)
            return 0;
        break;
    case WM_SYSCOMMAND: {
        const WPARAM command = wParam & 0xFFF0;
        // A lone Alt or F10 (no character) would take the arrow keys into the menu bar; an
        // access key such as Alt+S, or Alt+Space for the system menu, still works. While a
        // message box is open the menu bar takes no input at all.
        if (command == SC_KEYMENU && (lParam == 0 || MessageBoxOpen()))
            return 0;
        if (command == SC_MOUSEMENU && MessageBoxOpen())
            return 0;
        break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // A click on a disabled entry would leave the menu bar holding the keyboard, arrow
        // keys and all, until the next click or Escape; it is not taken at all.
        if (wParam == HTMENU && (MessageBoxOpen() || disabledEntryAt(lParam)))
            return 0;
        break;
    case WM_COMMAND:
        // From the menu bar: the entry's own check keeps a disabled entry from firing.
        if (HIWORD(wParam) == 0 && lParam == 0) {
            const UINT index = LOWORD(wParam) - win32::FirstMenuCommand;
            if (index < items.size() && items[index])
                items[index]->Click();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && MessageBoxOpen())
            PostMessageW(window, ActivateBox, 0, 0);
        break;
    case ActivateBox:
        win32::ActivateMessageBox();
        return 0;
    case WM_DEVICECHANGE:
        // Sent to every top-level window when a device comes or goes, a pad among them.
        if (pads && wParam == DBT_DEVNODES_CHANGED)
            pads->DevicesChanged();
        break;
    case WM_TIMER:
        if (pads && wParam == win32::PadTimer) {
            pads->Tick();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // The painting covers every pixel itself, so frames never flash the background.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_DPICHANGED: {
        scale = scaleFor(HIWORD(wParam));
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fitClient();
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_CLOSE:
        // Closing the main window ends the program at once, a message box open or not: the
        // box's own loop ends on the quit message too.
        if (form.IsMainForm())
            PostQuitMessage(0);
        else
            ShowWindow(window, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void TForm::Native::fitClient()
{
    if (!window || IsIconic(window) || (form.clientWidth_ == 0 && form.clientHeight_ == 0))
        return;
    const int width = form.clientWidth_ * scale;
    const int height = form.clientHeight_ * scale;
    // Measured rather than computed: the menu bar takes as many rows as its entries need at
    // the window's width, and rows come and go as the captions change.
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT client;
        GetClientRect(window, &client);
        const int missingWidth = width - client.right;
        const int missingHeight = height - client.bottom;
        if (missingWidth == 0 && missingHeight == 0)
            return;
        RECT frame;
        GetWindowRect(window, &frame);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + missingWidth,
                     frame.bottom - frame.top + missingHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool TForm::Native::disabledEntryAt(LPARAM screenPoint) const
{
    const POINT point{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    const int position = MenuItemFromPoint(window, menuBar, point);
    return position >= 0 && (GetMenuState(menuBar, static_cast<UINT>(position), MF_BYPOSITION) &
                             (MF_GRAYED | MF_DISABLED)) != 0;
}

RECT TForm::Native::deviceRect(const TRect &logical) const
{
    return {logical.Left * scale, logical.Top * scale, logical.Right * scale,
            logical.Bottom * scale};
}

void TForm::Native::paint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    // Whole-number scales by nearest pixel: every playfield pixel an equal square.
    SetStretchBltMode(dc, COLORONCOLOR);
    // The last image is on top; each one drawn is taken out of what the ones below and the
    // background may still paint.
    for (auto image = images.rbegin(); image != images.rend(); ++image) {
        TImage &shown = **image;
        if (!shown.Visible() || !shown.hasCanvas())
            continue;
        const TCanvas &canvas = shown.Canvas();
        const RECT area = deviceRect(shown.BoundsRect());
        StretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0,
                      canvas.width(), canvas.height(), canvas.bits(), &shown.native().info,
                      DIB_RGB_COLORS, SRCCOPY);
        ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
    }
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    EndPaint(window, &paint);
}

TForm::TForm()
    : TComponent(std::string())
    , native_(std::make_unique<Native>(*this))
{
    registerFormClass();
    native_->menuBar = CreateMenu();
    CreateWindowExW(0, FormClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                    native_.get());
    if (!native_->window || !native_->menuBar)
        throw std::runtime_error("cannot create the window");
    native_->scale = scaleFor(windowDpi(native_->window));
}

TForm::~TForm()
{
    // Components hold entries of the menu bar and areas of the window; they go first.
    components_.clear();
    Native &n = *native_;
    SetWindowLongPtrW(n.window, GWLP_USERDATA, 0);
    const bool menuAttached = GetMenu(n.window) == n.menuBar;
    DestroyWindow(n.window);
    if (!menuAttached)
        DestroyMenu(n.menuBar);
}

void TForm::applyWindow()
{
    Native &n = *native_;
    SetWindowTextW(n.window, win32::Wide(caption_).c_str());

    DWORD style = WS_OVERLAPPED | WS_CAPTION;
    if (borderStyle_ == bsSizeable)
        style |= WS_THICKFRAME;
    if (borderIcons_ & biSystemMenu)
        style |= WS_SYSMENU;
    if (borderIcons_ & biMinimize)
        style |= WS_MINIMIZEBOX;
    if (borderIcons_ & biMaximize)
        style |= WS_MAXIMIZEBOX;
    SetWindowLongPtrW(n.window, GWL_STYLE, static_cast<LONG_PTR>(style));
    // The window itself draws no text, and its menu bar takes the system's menu font, as
    // every menu bar on Windows does; the font of the description has nothing to apply to.
    SetMenu(n.window, menu_ ? n.menuBar : nullptr);
    SetWindowPos(n.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::applyClientSize()
{
    native_->fitClient();
}

void TForm::Show()
{
    Native &n = *native_;
    n.fitClient();
    if (position_ == poScreenCenter && !n.shown)
        win32::CentreOnWorkArea(n.window);
    n.shown = true;
    ShowWindow(n.window, SW_SHOW);
    SetForegroundWindow(n.window);
    UpdateWindow(n.window);
}

TApplication::TApplication(int, char **)
    : native_(std::make_unique<Native>())
{
    Application = this;
    // Every copy opens the same mutex; it goes when the last one ends.
    native_->running = CreateMutexW(nullptr, FALSE, RunningMutex);
}

TApplication::~TApplication()
{
    forms_.clear();
    win32::EndAnnotations();
    if (native_->com)
        CoUninitialize();
    if (native_->running)
        CloseHandle(native_->running);
    if (Application == this)
        Application = nullptr;
}

bool TApplication::Initialize()
{
    // The screen readers' annotations are a COM service of this thread. Windows always has
    // a desktop to show the windows on.
    native_->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    return true;
}

// The title is read where it is used: by the message boxes.
void TApplication::applyTitle() {}

// Windows groups a program's windows by the program itself, and the installer's shortcut
// names it; an id of its own would part the running window from a pinned shortcut.
void TApplication::applyDesktopId() {}

int TApplication::run(TForm &main)
{
    TForm::Native &window = main.native();
    window.pads = std::make_unique<win32::XInputPads>(main, window.window);
    MSG msg{};
    int status;
    while ((status = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Windows makes WM_TIMER only when no other message waits: a flood of input would
        // hold the timers back.
        TTimer::WakeDue();
    }
    window.pads.reset();
    return status < 0 ? 1 : static_cast<int>(msg.wParam);
}

} // namespace torvimo
