// Gamepads on Win32, through XInput.
#include "native.h"

#include <string>

namespace torvimo::win32 {

namespace {

// A frame of a 60 Hz display: a press shorter than that is rare.
constexpr UINT TickMs = 16;
// A pad may answer XInput only a while after the system has reported the change of devices.
constexpr ULONGLONG SettleMs = 2000;

// XInput from the system's own folder only, never from the program's folder or the current
// one; the DLLs it needs are looked for in the system's folder first. Windows 8 and later
// have 1.4; Windows 7 has 9.1.0.
HMODULE loadXInput()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    for (const wchar_t *name : {L"\\xinput1_4.dll", L"\\xinput9_1_0.dll"}) {
        const std::wstring path = std::wstring(folder, length) + name;
        if (const HMODULE module =
                LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
            return module;
    }
    return nullptr;
}

PadState padState(const XINPUT_GAMEPAD &pad)
{
    const auto pressed = [&](WORD button) { return (pad.wButtons & button) != 0; };
    PadState state;
    state.stickX = StickAxis(pad.sThumbLX);
    // XInput's y grows upward.
    state.stickY = -StickAxis(pad.sThumbLY);
    state.left = pressed(XINPUT_GAMEPAD_DPAD_LEFT);
    state.up = pressed(XINPUT_GAMEPAD_DPAD_UP);
    state.right = pressed(XINPUT_GAMEPAD_DPAD_RIGHT);
    state.down = pressed(XINPUT_GAMEPAD_DPAD_DOWN);
    state.start = pressed(XINPUT_GAMEPAD_START);
    state.a = pressed(XINPUT_GAMEPAD_A);
    return state;
}

} // namespace

XInputPads::XInputPads(TForm &form, HWND window)
    : window_(window)
    , pads_([&form](std::uint16_t key, bool down) { form.Hold(key, down); },
            [&form] { form.Confirm(); })
{
    getState_ = SystemFunction<GetStateFunction>(loadXInput(), "XInputGetState");
    if (!getState_)
        return;
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad)
        read(pad);
    schedule();
}

// XInput stays loaded until the program ends: it may run a thread of its own (Wine's does,
// waking every 2 s), which would crash in code no longer there.
XInputPads::~XInputPads()
{
    if (ticking_)
        KillTimer(window_, PadTimer);
}

void XInputPads::DevicesChanged()
{
    if (!getState_)
        return;
    lookUntil_ = GetTickCount64() + SettleMs;
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad)
        read(pad);
    schedule();
}

void XInputPads::Tick()
{
    // Reading a slot with no pad costs XInput far more than reading a pad.
    const bool looking = GetTickCount64() < lookUntil_;
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad) {
        if (connected_[pad] || looking)
            read(pad);
    }
    schedule();
}

void XInputPads::read(DWORD pad)
{
    XINPUT_STATE state{};
    if (!getState_ || getState_(pad, &state) != ERROR_SUCCESS) {
        if (connected_[pad]) {
            connected_[pad] = false;
            pads_.Lost(static_cast<int>(pad));
        }
        return;
    }
    // The packet number changes whenever anything on the pad does.
    if (connected_[pad] && state.dwPacketNumber == packets_[pad])
        return;
    connected_[pad] = true;
    packets_[pad] = state.dwPacketNumber;
    pads_.Read(static_cast<int>(pad), padState(state.Gamepad));
}

void XInputPads::schedule()
{
    const bool wanted = pads_.Any() || GetTickCount64() < lookUntil_;
    if (wanted == ticking_)
        return;
    if (wanted)
        ticking_ = SetTimer(window_, PadTimer, TickMs, nullptr) != 0;
    else {
        KillTimer(window_, PadTimer);
        ticking_ = false;
    }
}

} // namespace torvimo::win32
