// What the Win32 backend puts behind the components. Only the backend sees it.
#pragma once

#include "forms.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace torvimo {

namespace win32 {

// Menu entries are numbered from here, in the order they were added to the form.
constexpr UINT FirstMenuCommand = 100;

// UTF-8 to UTF-16, for the W functions; invalid sequences become U+FFFD.
std::wstring Wide(std::string_view text);

// The whole-number factor by which a window at this DPI scales the playfield: 96 DPI and
// below is 1, and a fraction rounds to the nearest whole number, half up.
int ScaleFor(UINT dpi);

// Places a window, frame included, in the middle of the work area of its monitor, never
// with its title bar off that area.
void CentreOnWorkArea(HWND window);

// Names a menu entry for screen readers, its caption then read as its value; an empty name
// leaves the entry called by its caption.
void AnnotateMenuEntry(HMENU menu, UINT id, const std::string &name, const std::string &caption);
// Names the window's client area for screen readers.
void AnnotateClientArea(HWND window, const std::string &name);

// Whether a message box of ours is open: the other windows then drop the player's input.
bool MessageBoxOpen();
// Gives the open message box the focus again, if there is one.
void ActivateMessageBox();

} // namespace win32

class TMenuItem::Native
{
public:
    HMENU bar = nullptr;
    UINT id = 0;
    TForm *form = nullptr;
};

// A timer window of its own, as the component library's timers have, whose WM_TIMER is
// re-armed at every tick for the next due time on a fixed schedule: lateness never piles up
// into drift. The system's timer resolution is raised to 1 ms while the timer runs.
class TTimer::Native
{
public:
    HWND window = nullptr;
    bool running = false;
    std::chrono::steady_clock::time_point due;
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
};

// On Windows the application object is the message loop, and the forms own their windows.
class TApplication::Native
{
public:
    // Whether COM, which the screen readers' annotations use, was started for the thread.
    bool com = false;
};

} // namespace torvimo
