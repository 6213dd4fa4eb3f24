"""torvimo.exe starts on every Windows its manifest names, from Windows 7 on: it imports no
DLL and no function that Windows 7 lacks, and its header asks for Windows 7 (6.1). Read from
the program itself with objdump; no Windows needed.

    imports.py PROGRAM.exe

Whatever the program imports must be listed below, each checked to exist in Windows 7: a
new import fails here until someone has checked it and added it. A function of a later
Windows is looked up at run time instead (win32::SystemFunction).
"""

import subprocess
import sys
import unittest

PROGRAM = None

WINDOWS_7 = {
    "kernel32.dll": """
        AddVectoredExceptionHandler CloseHandle CreateEventA CreateMutexW CreateSemaphoreA
        DeleteCriticalSection DuplicateHandle EnterCriticalSection FileTimeToSystemTime
        GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId
        GetHandleInformation GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
        GetProcessAffinityMask GetProcessTimes GetStartupInfoA GetSystemDirectoryW
        GetSystemTimeAdjustment GetSystemTimeAsFileTime GetThreadContext GetThreadPriority
        GetThreadTimes GetTickCount64 InitializeCriticalSection IsDBCSLeadByteEx
        IsDebuggerPresent LeaveCriticalSection LoadLibraryExW LoadLibraryW MultiByteToWideChar
        OpenProcess OutputDebugStringA
        QueryPerformanceCounter QueryPerformanceFrequency RaiseException ReleaseSemaphore
        RemoveVectoredExceptionHandler ResetEvent ResumeThread RtlCaptureContext
        RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind SetEvent SetLastError
        SetProcessAffinityMask SetSystemTime SetThreadContext SetThreadPriority
        SetUnhandledExceptionFilter Sleep SuspendThread TlsAlloc TlsGetValue TlsSetValue
        TryEnterCriticalSection VirtualProtect VirtualQuery WaitForMultipleObjects
        WaitForSingleObject WideCharToMultiByte __C_specific_handler
    """,
    "user32.dll": """
        AppendMenuW BeginPaint CallNextHookEx CreateMenu CreateWindowExW DefWindowProcW
        DeleteMenu DestroyMenu DestroyWindow DispatchMessageW DrawMenuBar EnableMenuItem
        EnableWindow EndPaint FillRect GetClassNameW GetClientRect GetDC GetKeyState GetMenu
        GetMenuState GetMessageW GetMonitorInfoW GetSysColorBrush GetSystemMetrics
        GetWindowLongPtrW GetWindowRect InvalidateRect IsIconic IsWindowVisible KillTimer
        LoadCursorW LoadIconW MenuItemFromPoint MessageBoxW MonitorFromWindow PostMessageW
        PostQuitMessage RegisterClassExW ReleaseDC SetActiveWindow SetForegroundWindow
        SetMenu SetMenuItemInfoW SetTimer SetWindowLongPtrW SetWindowPos SetWindowTextW
        SetWindowsHookExW ShowWindow TranslateMessage UnhookWindowsHookEx UpdateWindow
    """,
    "gdi32.dll": "ExcludeClipRect GetDeviceCaps SetStretchBltMode StretchDIBits",
    "winmm.dll": "timeBeginPeriod timeEndPeriod",
    "ole32.dll": "CoCreateInstance CoInitializeEx CoUninitialize",
    "msvcrt.dll": """
        ___lc_codepage_func ___mb_cur_max_func __getmainargs __initenv __iob_func
        __set_app_type __setusermatherr _acmdln _amsg_exit _beginthreadex _cexit _close
        _commode _endthreadex _errno _fmode _initterm _lock _onexit _read _setjmp _strdup
        _ultoa _unlock abort calloc exit fprintf fputc fputs free fwrite islower isspace
        isupper localeconv longjmp malloc memchr memcmp memcpy memmove memset printf realloc
        signal strcmp strerror strlen strncmp vfprintf wcslen
    """,
}
ALLOWED = {(dll, name) for dll, names in WINDOWS_7.items() for name in names.split()}


def headers():
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", PROGRAM], check=True,
                          capture_output=True, text=True).stdout


def imports(text):
    """(DLL, function) for every function imported by name, DLLs in lower case."""
    found, dll = set(), None
    for line in text.splitlines():
        if "DLL Name:" in line:
            dll = line.split(":", 1)[1].strip().lower()
        elif dll and not line.strip():
            dll = None
        elif dll:
            # vma, hint and name; a line of column titles or an import by ordinal has other
            # fields.
            fields = line.split()
            if len(fields) == 3 and fields[1].isdigit():
                found.add((dll, fields[2]))
            elif fields and fields[0] != "vma:":
                found.add((dll, line.strip()))
    return found


class Windows7(unittest.TestCase):
    def test_imports_only_what_windows_7_has(self):
        found = imports(headers())
        self.assertIn(("user32.dll", "CreateWindowExW"), found, "the import table was read")
        unknown = sorted(found - ALLOWED)
        self.assertEqual(unknown, [], "imports not known to be in Windows 7")

    def test_header_asks_for_windows_7(self):
        fields = dict(line.split(None, 1) for line in headers().splitlines()
                      if line.startswith(("Major", "Minor")))
        versions = {name: int(fields[name]) for name in (
            "MajorOSystemVersion", "MinorOSystemVersion",
            "MajorSubsystemVersion", "MinorSubsystemVersion")}
        self.assertEqual(versions, {"MajorOSystemVersion": 6, "MinorOSystemVersion": 1,
                                    "MajorSubsystemVersion": 6, "MinorSubsystemVersion": 1})


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
