// Message boxes on Win32: the system's own box.
#include "dialogs.h"
#include "native.h"

#include <iterator>
#include <string_view>

namespace torvimo {

namespace {

// The box being shown, and the one it was shown over, if any.
struct OpenBox
{
    HWND owner = nullptr;
    HWND box = nullptr;
    HHOOK hook = nullptr;
    OpenBox *outer = nullptr;
};

OpenBox *openBox = nullptr;

// The window class of the system's dialog boxes, message boxes among them.
constexpr wchar_t DialogClass[] = L"#32770";

bool isDialog(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring_view(name) == DialogClass;
}

// Sees the box come up: the first dialog activated while it is being shown is the box.
LRESULT CALLBACK boxHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && openBox && !openBox->box &&
        isDialog(reinterpret_cast<HWND>(wParam))) {
        openBox->box = reinterpret_cast<HWND>(wParam);
        win32::CentreOnWorkArea(openBox->box);
        // The system disables the owner while its box is open, and a disabled window
        // cannot be closed; closing the main window must end the program even now. The
        // owner takes no input from the player meanwhile, and hands the focus back.
        if (openBox->owner)
            EnableWindow(openBox->owner, TRUE);
    }
    return CallNextHookEx(openBox ? openBox->hook : nullptr, code, wParam, lParam);
}

// The box's text breaks its lines at CR LF.
std::wstring boxText(const std::string &msg)
{
    std::wstring shown;
    for (const wchar_t c : win32::Wide(msg)) {
        if (c == L'\n')
            shown += L'\r';
        shown += c;
    }
    return shown;
}

} // namespace

namespace win32 {

void ActivateMessageBox()
{
    if (openBox && openBox->box)
        SetActiveWindow(openBox->box);
}

} // namespace win32

bool ShowMessageBox(const std::string &msg, TMsgDlgType type)
{
    OpenBox shown;
    const TForm *main = Application ? Application->MainForm() : nullptr;
    if (main && IsWindowVisible(main->native().window))
        shown.owner = main->native().window;
    UINT style = MB_OK | (type == mtError ? MB_ICONERROR : 0) | MB_SETFOREGROUND;
    if (!shown.owner)
        style |= MB_TASKMODAL;

    const std::wstring title = win32::Wide(Application ? Application->Title() : std::string());
    shown.outer = openBox;
    openBox = &shown;
    shown.hook = SetWindowsHookExW(WH_CBT, boxHook, nullptr, GetCurrentThreadId());
    MessageBoxW(shown.owner, boxText(msg).c_str(), title.c_str(), style);
    if (shown.hook)
        UnhookWindowsHookEx(shown.hook);
    openBox = shown.outer;
    return true;
}

void ChooseMessageBoxOK()
{
    if (openBox && openBox->box)
        PostMessageW(openBox->box, WM_COMMAND, IDOK, 0);
}

} // namespace torvimo
