// XInput as the end-to-end tests' pads: a DLL that a test installs in its Wine prefix's
// system folder under XInput's name. The pads are a text file that the test rewrites (the
// Windows path in TORVIMO_TEST_PADS), one line a slot, from slot 0:
//
//     1 BUTTONS LX LY     a pad: XInput's button bits, its left stick's axes as XInput has them
//     0                   no pad (as is a missing line)
//
// As the system does, the DLL tells every top-level window when the set of pads changes
// (WM_DEVICECHANGE, DBT_DEVNODES_CHANGED); it looks at the file every 10 ms. It also writes
// how many times XInputGetState has been called, in decimal, to the same path with ".calls"
// added, whenever that count changes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <dbt.h>
#include <xinput.h>

namespace {

constexpr int Slots = 4;

struct Pad
{
    int connected;
    XINPUT_GAMEPAD gamepad;
};

wchar_t path[MAX_PATH];
wchar_t callsPath[MAX_PATH + 8];
volatile LONG calls;
Pad last[Slots];
DWORD packets[Slots];

// The pads as the file has them now; none where it cannot be read.
void readPads(Pad pads[Slots])
{
    char text[512];
    DWORD size = 0;
    memset(pads, 0, sizeof(Pad) * Slots);
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (!ReadFile(file, text, sizeof text - 1, &size, nullptr))
        size = 0;
    CloseHandle(file);
    text[size] = '\0';
    char *line = text;
    for (int i = 0; i < Slots && line && *line; ++i) {
        int connected = 0, lx = 0, ly = 0;
        unsigned buttons = 0;
        if (sscanf(line, "%d %u %d %d", &connected, &buttons, &lx, &ly) >= 1 && connected) {
            pads[i].connected = 1;
            pads[i].gamepad.wButtons = static_cast<WORD>(buttons);
            pads[i].gamepad.sThumbLX = static_cast<SHORT>(lx);
            pads[i].gamepad.sThumbLY = static_cast<SHORT>(ly);
        }
        line = strchr(line, '\n');
        if (line)
            ++line;
    }
}

void writeCalls(LONG count)
{
    char text[32];
    DWORD written;
    const int length = snprintf(text, sizeof text, "%ld", count);
    HANDLE file = CreateFileW(callsPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

DWORD WINAPI watch(void *)
{
    unsigned seen = 0;
    LONG counted = -1;
    for (;;) {
        Pad pads[Slots];
        unsigned now = 0;
        readPads(pads);
        for (int i = 0; i < Slots; ++i)
            now |= pads[i].connected ? 1u << i : 0;
        if (now != seen)
            PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        seen = now;
        const LONG count = calls;
        if (count != counted)
            writeCalls(count);
        counted = count;
        Sleep(10);
    }
    return 0;
}

} // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE *state)
{
    Pad pads[Slots];
    InterlockedIncrement(&calls);
    if (user >= Slots || !state)
        return ERROR_BAD_ARGUMENTS;
    readPads(pads);
    if (!pads[user].connected) {
        last[user].connected = 0;
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    // A pad's packet number changes with its state, and only then.
    if (!last[user].connected ||
        memcmp(&pads[user].gamepad, &last[user].gamepad, sizeof(XINPUT_GAMEPAD)))
        ++packets[user];
    last[user] = pads[user];
    state->dwPacketNumber = packets[user];
    state->Gamepad = pads[user].gamepad;
    return ERROR_SUCCESS;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void *)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    const DWORD length = GetEnvironmentVariableW(L"TORVIMO_TEST_PADS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    wcscpy(callsPath, path);
    wcscat(callsPath, L".calls");
    // The watching thread runs until the process ends: the DLL stays loaded until then.
    HMODULE pinned;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&watch), &pinned);
    HANDLE thread = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    return TRUE;
}
