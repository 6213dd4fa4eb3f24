// XInput as the end-to-end tests' pads: a DLL that a test installs in its Wine prefix's
// system folder under XInput's name. The pads are a file of 40 bytes that the test keeps
// mapped and rewrites in place (the Windows path in TORVIMO_TEST_PADS), read here through a
// mapping of the same file, so that reading them costs the game no more than a real XInput:
//
//     offset 0    a count that the test makes odd while it writes the pads, even once done
//     offset 4    how many times XInputGetState has been called, counted here
//     offset 8    four slots of 8 bytes, from slot 0: a byte 1 for a pad (0 for none), a
//                 byte unused, then XInput's button bits and its left stick's x and y, each
//                 16 bits, little-endian as Windows has them
//
// As the system does, the DLL tells every top-level window when the set of pads changes
// (WM_DEVICECHANGE, DBT_DEVNODES_CHANGED); it looks every 25 ms.
#include <windows.h>

#include <dbt.h>
#include <xinput.h>

#include <cstring>

namespace {

constexpr int Slots = 4;

#pragma pack(push, 1)
struct Slot
{
    BYTE connected;
    BYTE unused;
    WORD buttons;
    SHORT x;
    SHORT y;
};

struct Shared
{
    LONG written;
    LONG calls;
    Slot slots[Slots];
};
#pragma pack(pop)

volatile Shared *shared = nullptr;
Slot last[Slots];
DWORD packets[Slots];

// The pads as the test last wrote them whole.
void readPads(Slot pads[Slots])
{
    for (;;) {
        const LONG before = shared->written;
        MemoryBarrier();
        if (before % 2 == 0) {
            std::memcpy(pads, const_cast<const Slot *>(shared->slots), sizeof(Slot) * Slots);
            MemoryBarrier();
            if (shared->written == before)
                return;
        }
        YieldProcessor();
    }
}

DWORD WINAPI watch(void *)
{
    unsigned seen = 0;
    for (;;) {
        Slot pads[Slots];
        readPads(pads);
        unsigned now = 0;
        for (int i = 0; i < Slots; ++i)
            now |= pads[i].connected ? 1u << i : 0;
        if (now != seen)
            PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        seen = now;
        Sleep(25);
    }
}

} // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE *state)
{
    if (!shared)
        return ERROR_DEVICE_NOT_CONNECTED;
    InterlockedIncrement(const_cast<LONG *>(&shared->calls));
    if (user >= Slots || !state)
        return ERROR_BAD_ARGUMENTS;
    Slot pads[Slots];
    readPads(pads);
    const Slot &pad = pads[user];
    if (!pad.connected) {
        last[user].connected = 0;
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    // A pad's packet number changes with its state, and only then.
    if (std::memcmp(&pad, &last[user], sizeof pad) != 0)
        ++packets[user];
    last[user] = pad;
    *state = {};
    state->dwPacketNumber = packets[user];
    state->Gamepad.wButtons = pad.buttons;
    state->Gamepad.sThumbLX = pad.x;
    state->Gamepad.sThumbLY = pad.y;
    return ERROR_SUCCESS;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void *)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TORVIMO_TEST_PADS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    const HANDLE mapping =
        CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, sizeof(Shared), nullptr);
    CloseHandle(file);
    if (!mapping)
        return TRUE;
    shared = static_cast<volatile Shared *>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    CloseHandle(mapping);
    if (!shared)
        return TRUE;
    // The watching thread runs until the process ends: the DLL stays loaded until then.
    HMODULE pinned;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&watch), &pinned);
    const HANDLE thread = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    return TRUE;
}
