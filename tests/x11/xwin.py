"""Drives a program's X11 window the way a desktop does: finds it, sends it keys, asks it
to close as a window manager would, and reads its pixels from the screen."""

import ctypes
import subprocess
import sys
import tempfile
import threading
import time

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                    ctypes.c_ulong]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 16)]


def _open():
    display = _x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    return display


def request_close(window):
    """Sends WM_DELETE_WINDOW, as the close box of a window manager does."""
    display = _open()
    try:
        event = _ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = _x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = _x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        _x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(display)
    finally:
        _x11.XCloseDisplay(display)


def destroy(window):
    """Destroys a window of another client, as any X client may."""
    display = _open()
    try:
        _x11.XDestroyWindow(display, window)
        _x11.XFlush(display)
    finally:
        _x11.XCloseDisplay(display)


class KeyFlood:
    """Real key events, as the keyboard sends them, at a steady rate in a thread of their
    own until stopped: each key of keys pressed and released in turn, rate events (presses
    and releases) a second."""

    def __init__(self, keys, rate):
        self.display = _open()
        self.codes = [_x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(k.encode()))
                      for k in keys]
        self.rate = rate
        self.sent = 0
        self.started = time.monotonic()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run)
        self.thread.start()

    def _run(self):
        while not self.stopping.is_set():
            # Batches of a few milliseconds' worth: as steady as a sleep allows.
            due = int((time.monotonic() - self.started) * self.rate) - self.sent
            for _ in range(due // 2):
                code = self.codes[(self.sent // 2) % len(self.codes)]
                _xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
                _xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
                self.sent += 2
            _x11.XFlush(self.display)
            time.sleep(0.005)

    def stop(self):
        """Stops the flood; the events a second it kept up."""
        self.stopping.set()
        self.thread.join()
        _x11.XCloseDisplay(self.display)
        return self.sent / (time.monotonic() - self.started)


def wait_until(predicate, timeout):
    """The predicate's first true value within timeout seconds, else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout


def find_windows(name, timeout=10.0):
    """Ids of the visible windows titled exactly name, waiting up to timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return [int(w) for w in found]
        time.sleep(0.05)
    return []


def window_manager_running(timeout=60.0, process=None):
    """Whether a window manager has taken the screen, waiting up to timeout seconds or until
    process, the window manager's, ends."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and (process is None or process.poll() is None):
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True).stdout
        if "window id" in check:
            return True
        time.sleep(0.05)
    return False


def start_window_manager(command, timeout=60.0):
    """Starts a window manager and waits until it has taken the screen. One that ends at its
    start is started again, up to three times in all: on a loaded machine a window manager may
    fail to open a display that has just come up, or lose its connection to the Wine programs
    that have just set up a prefix and left. What it said the last time is in the error."""
    for attempt in range(3):
        with tempfile.TemporaryFile() as log:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT)
            if window_manager_running(timeout, process):
                return process
            ended = process.poll()
            log.seek(0)
            said = log.read().decode(errors="replace").strip()
        if ended is None:
            process.kill()
            process.wait()
        if ended is None or attempt == 2:
            raise AssertionError(f"{command[0]} did not start (exit {ended}): {said}")
        print(f"{command[0]} ended at its start (exit {ended}): {said}", file=sys.stderr)


def has_focus(window, timeout=10.0):
    """Whether window takes the keyboard, waiting up to timeout seconds for it to."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                                 text=True).stdout.strip()
        if focused == str(window):
            return True
        time.sleep(0.05)
    return False


def geometry(window):
    """(x, y, width, height) of a window's own area on the screen, without any frame."""
    out = subprocess.run(["xwininfo", "-id", str(window)], check=True, capture_output=True,
                         text=True).stdout
    values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return tuple(int(values[key]) for key in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def viewable(window):
    """Whether a window shows on the screen: mapped, and its ancestors too."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in out


def cardinals(name, window=None):
    """The numbers of a CARDINAL property, of the root window when no window is named."""
    where = ["-id", str(window)] if window else ["-root"]
    out = subprocess.run(["xprop", *where, name], capture_output=True, text=True).stdout
    _, found, values = out.partition("=")
    return [int(v) for v in values.split(",")] if found else []


def ids(name, window=None):
    """The window ids of a WINDOW property, of the root window when no window is named."""
    where = ["-id", str(window)] if window else ["-root"]
    out = subprocess.run(["xprop", *where, name], capture_output=True, text=True).stdout
    _, found, values = out.partition("#")
    return [int(v, 16) for v in values.split(",")] if found else []


def focused():
    """The window that has the keyboard focus."""
    return int(xdotool("getwindowfocus").strip())


class Shot:
    """One screenshot of the whole screen, as RGB pixels."""

    def __init__(self):
        # Read window by window: a plain read of the root window can miss a window's
        # contents (the result box's, under a window manager).
        ppm = subprocess.run(["/usr/bin/import", "-silent", "-window", "root", "-depth", "8",
                              "ppm:-"],
                             check=True, capture_output=True).stdout
        # A binary PPM: magic, width, height and maximum, each maybe after a comment line.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        assert fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format"
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, color, left, top, width, height):
        return sum(1 for y in range(top, top + height) for x in range(left, left + width)
                   if self.pixel(x, y) == color)

    def colors(self, left, top, width, height):
        """The set of colours in the area."""
        found = set()
        for y in range(top, top + height):
            start = (y * self.width + left) * 3
            row = self.data[start:start + width * 3]
            found.update(row[i:i + 3] for i in range(0, len(row), 3))
        return {tuple(c) for c in found}

    def columns(self, color, left, top, width, height):
        """The x offsets, within the area, of the columns that hold the colour."""
        return sorted({x - left for y in range(top, top + height)
                       for x in range(left, left + width) if self.pixel(x, y) == color})
