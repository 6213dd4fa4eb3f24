// What the Win32 backend puts behind the components. Only the backend sees it.
#pragma once

#include "forms.h"
#include "gamepads.h"

#include <windows.h>
#include <xinput.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvimo {

namespace win32 {

// Menu entries are numbered from here, in the order they were added to the form.
constexpr UINT FirstMenuCommand = 100;

// A function of a system DLL that the program has loaded, looked up when the program runs:
// nullptr on the versions of Windows that lack it. The program starts on Windows 7, so
// whatever came later is called only through this.
template <typename Function> Function SystemFunction(HMODULE module, const char *name)
{
    if (!module)
        return nullptr;
    // Through the type that every function pointer converts to and back from unchanged.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// UTF-8 to UTF-16, for the W functions; invalid sequences become U+FFFD.
std::wstring Wide(std::string_view text);

// Places a window, frame included, in the middle of the work area of its monitor, never
// with its title bar off that area.
void CentreOnWorkArea(HWND window);

// Names a menu entry for screen readers, its caption then read as its value; an empty name
// leaves the entry called by its caption.
void AnnotateMenuEntry(HMENU menu, UINT id, const std::string &name, const std::string &caption);
// Names the window's client area for screen readers.
void AnnotateClientArea(HWND window, const std::string &name);
// Lets the screen readers' annotation service go, before COM ends for the thread.
void EndAnnotations();

// Gives the open message box the focus again, if there is one.
void ActivateMessageBox();

// The form's own timer that reads the pads.
constexpr UINT_PTR PadTimer = 1;

// The XInput pads (up to four), for the main form. XInput comes with Windows, loaded when the
// program starts; without it the game plays by keyboard. Pads are looked for at start-up and
// whenever the system's devices change, and read every frame only while one is connected.
class XInputPads
{
public:
    XInputPads(TForm &form, HWND window);
    ~XInputPads();
    XInputPads(const XInputPads &) = delete;
    XInputPads &operator=(const XInputPads &) = delete;

    // The system reported that devices came or went (WM_DEVICECHANGE).
    void DevicesChanged();
    // The form's PadTimer ticked.
    void Tick();

private:
    using GetStateFunction = DWORD(WINAPI *)(DWORD, XINPUT_STATE *);
    void read(DWORD pad);
    void schedule();

    HWND window_;
    GetStateFunction getState_ = nullptr;
    Gamepads pads_;
    bool connected_[XUSER_MAX_COUNT] = {};
    DWORD packets_[XUSER_MAX_COUNT] = {};
    // Until then every slot is read at each tick, not only those of connected pads.
    ULONGLONG lookUntil_ = 0;
    bool ticking_ = false;
};

} // namespace win32

class TMenuItem::Native
{
public:
    HMENU bar = nullptr;
    UINT id = 0;
};

// The system's timer resolution is raised to 1 ms while the timer is armed.
class TTimer::Native
{
public:
    bool armed = false;
};

class TImage::Native
{
public:
    TForm *form = nullptr;
    // The canvas as a top-down 32-bit device-independent bitmap, read in place.
    BITMAPINFO info{};
};

class TForm::Native
{
public:
    explicit Native(TForm &form)
        : form(form)
    {}

    // The window's procedure, for the messages of this form.
    LRESULT message(UINT msg, WPARAM wParam, LPARAM lParam);
    // Sizes the window so that its client area is exactly the form's client size at the
    // window's scale, measured after the menu bar has laid itself out.
    void fitClient();
    // The area of an image on the screen, in the window's client pixels.
    RECT deviceRect(const TRect &logical) const;
    // Whether the menu bar's entry at a point on the screen (as a mouse message gives it)
    // is disabled.
    bool disabledEntryAt(LPARAM screenPoint) const;
    void paint();

    TForm &form;
    HWND window = nullptr;
    HMENU menuBar = nullptr;
    std::vector<TMenuItem *> items;
    std::vector<TImage *> images;
    int scale = 1;
    bool shown = false;
    // The main form's, while the application runs.
    std::unique_ptr<win32::XInputPads> pads;
};

// On Windows the application object is the message loop, and the forms own their windows.
class TApplication::Native
{
public:
    // Whether COM, which the screen readers' annotations use, was started for the thread.
    bool com = false;
    // Held while the program runs: the installer and the uninstaller look for it.
    HANDLE running = nullptr;
};

} // namespace torvimo
