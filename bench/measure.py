"""Whole-process figures of the game beside a minimal Qt window, on a private X server.

    python3 bench/measure.py BUILD_DIR [--runs N] [--display N] [--stress]
                             [--game-env NAME=VALUE ...] [--only game|baseline]
                             [--beside OTHER_BUILD]

The baseline (bench/baseline.cpp) has the game's seven-entry menu bar, repaints a 400 x 250
image every 30 ms for 30 seconds after F2 and then shows one message box, so both programs
pay for the same toolkit parts. Runs alternate, game then baseline, N of each (5 unless
told). In each run the script:

- times start-up from launch to the map event of the program's window, which it receives
  by listening on the X server's root window;
- presses F2 half a second after the window maps, then holds arrow keys for 28 seconds (the
  same keys for both) until the result box appears;
- reads from the program itself the span from Start to the box, its frame ticks, the CPU
  time the process used over the span and, for the game, the median, 99th percentile and
  longest interval between frame ticks;
- reads the X server's CPU time over the same span from /proc;
- counts the font files the process has mapped while the box is shown, closes the box and
  the window, and takes the peak resident memory of the whole run from /usr/bin/time.

With --stress, `stress-ng --cpu 2` keeps both processors busy during every run. Each program,
and stress-ng, runs in a session of its own, as programs started from a desktop or another
terminal do: the kernel's scheduler groups processes by session, and would otherwise weigh
the measured program together with the script and whatever else shares its session.
With --beside, the game of another build (an earlier commit's, say) runs in turn with the two,
as "beside", so that a change is measured against the program before it in the same runs.
Prints each run, then medians and ratios against the targets. Asserts nothing."""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "x11"))
import xwin  # noqa: E402

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("map", _MapEvent), ("pad", ctypes.c_long * 24)]


class MapWatcher:
    """Notes when a top-level window with a given title is mapped, from the X server's own
    notification: no polling for the window."""

    def __init__(self, title):
        self.title = title.encode()
        self.mapped_at = None
        self._display = _x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        _x11.XSelectInput(self._display, _x11.XDefaultRootWindow(self._display),
                          SUBSTRUCTURE_NOTIFY_MASK)
        _x11.XSync(self._display, 0)
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _name(self, window):
        name = ctypes.c_char_p()
        if not _x11.XFetchName(self._display, window, ctypes.byref(name)) or not name.value:
            return b""
        value = name.value
        _x11.XFree(name)
        return value

    def _run(self):
        import select
        fd = _x11.XConnectionNumber(self._display)
        event = _Event()
        while not self._done.is_set():
            while _x11.XPending(self._display):
                _x11.XNextEvent(self._display, ctypes.byref(event))
                if (event.type == MAP_NOTIFY and not event.map.override_redirect
                        and self.mapped_at is None and self._name(event.map.window) == self.title):
                    self.mapped_at = time.monotonic()
                    self._done.set()
            select.select([fd], [], [], 0.05)

    def wait(self, timeout):
        self._done.wait(timeout)
        self._done.set()
        self._thread.join()
        _x11.XCloseDisplay(self._display)
        return self.mapped_at


def start_xvfb(number):
    numbers = [number] if number is not None else range(150, 200)
    for n in numbers:
        if os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        server = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-noreset",
                                   "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = f":{n}"
        for _ in range(200):
            display = _x11.XOpenDisplay(f":{n}".encode())
            if display:
                _x11.XCloseDisplay(display)
                return server
            time.sleep(0.05)
        server.terminate()
        server.wait()
    raise RuntimeError("no X server")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime, stime


def child_pid(time_process):
    parent = time_process.pid
    for _ in range(100):
        children = open(f"/proc/{parent}/task/{parent}/children").read().split()
        if children:
            return int(children[0])
        time.sleep(0.01)
    raise RuntimeError("the program did not start")


def mapped_fonts(pid):
    """Font files the process has mapped."""
    files = set()
    for line in open(f"/proc/{pid}/maps"):
        path = line.split()[-1]
        if "/fonts/" in path and path.lower().endswith((".ttf", ".otf", ".ttc", ".pfb")):
            files.add(path)
    return sorted(files)


def steer():
    """Held keys for 28 seconds: a zigzag of Right and Left with Down, as a player steers."""
    for lap in range(14):
        key = "Right" if lap % 2 == 0 else "Left"
        xwin.xdotool("keydown", key, "keydown", "Down")
        time.sleep(1.0)
        xwin.xdotool("keyup", key, "keyup", "Down")
        time.sleep(1.0)


def run(program, title, env, xserver):
    """One run of a program; a dict of its figures."""
    runtime = tempfile.TemporaryDirectory()
    stats = os.path.join(runtime.name, "time")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime.name, QT_QPA_PLATFORM="xcb", **env)
    watcher = MapWatcher(title)
    launched = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", stats, program], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        mapped = watcher.wait(20)
        if mapped is None:
            raise RuntimeError(f"{program}: no window mapped")
        pid = child_pid(process)
        window = xwin.find_windows(title, 10)[0]
        time.sleep(0.5)
        server_cpu = cpu_seconds(xserver.pid)
        xwin.xdotool("key", "F2")
        steer()
        box = []
        while not box and time.monotonic() - launched < 60:
            box = [w for w in xwin.find_windows(title, 0.5) if w != window]
        server_cpu = cpu_seconds(xserver.pid) - server_cpu
        time.sleep(0.5)
        fonts = mapped_fonts(pid)
        xwin.xdotool("key", "Return")
        time.sleep(0.5)
        xwin.request_close(window)
        out, err = process.communicate(timeout=20)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    figures = dict(field.split("=") for field in out.split() if "=" in field)
    result = {name: float(value) for name, value in figures.items()}
    result.update(startup=mapped - launched, server_cpu=server_cpu, fonts=fonts,
                  peak_mib=int(open(stats).read().split()[-1]) / 1024, stderr=err.strip())
    runtime.cleanup()
    return result


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--display", type=int)
    parser.add_argument("--stress", action="store_true")
    parser.add_argument("--game-env", action="append", default=[])
    parser.add_argument("--only", choices=["game", "baseline"])
    parser.add_argument("--beside", help="another build whose game runs in turn with these")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    game_env = dict(item.split("=", 1) for item in args.game_env)
    programs = [("game", os.path.join(build, "bench", "torvimo_measured"), "Torvimo", game_env),
                ("baseline", os.path.join(build, "bench", "qt_baseline"), "Baseline", {})]
    programs = [p for p in programs if args.only in (None, p[0])]
    if args.beside:
        programs.insert(1, ("beside", os.path.join(os.path.abspath(args.beside), "bench",
                                                   "torvimo_measured"), "Torvimo", game_env))

    server = start_xvfb(args.display)
    stress = None
    if args.stress:
        stress = subprocess.Popen(["stress-ng", "--cpu", "2", "--quiet"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
    results = {name: [] for name, *_ in programs}
    try:
        for i in range(args.runs):
            for name, program, title, env in programs:
                r = run(program, title, env, server)
                results[name].append(r)
                pacing = ""
                if "interval_p99_ms" in r:
                    pacing = (f" interval median {r['interval_median_ms']:.2f} ms,"
                              f" p99 {r['interval_p99_ms']:.2f} ms,"
                              f" max {r['interval_max_ms']:.2f} ms")
                print(f"run {i + 1} {name:8}: start-up {r['startup']:.3f} s,"
                      f" CPU {r['cpu_seconds']:.3f} s (X server {r['server_cpu']:.2f} s),"
                      f" peak {r['peak_mib']:.1f} MiB, length {r['game_seconds']:.3f} s,"
                      f" ticks {r['frame_ticks']:.0f},{pacing}"
                      f" fonts {[os.path.basename(f) for f in r['fonts']]}", flush=True)
                if r["stderr"]:
                    print("  stderr:", r["stderr"], flush=True)
    finally:
        if stress:
            stress.terminate()
            stress.wait()
        server.terminate()
        server.wait()

    print()
    rows = [("start-up to mapped window (s)", "startup", "{:.3f}", 1.1),
            ("CPU over the 30-second game (s)", "cpu_seconds", "{:.3f}", 0.6),
            ("X server CPU over the game (s)", "server_cpu", "{:.2f}", None),
            ("peak resident memory (MiB)", "peak_mib", "{:.1f}", 1.10)]
    names = [n for n in ("game", "beside", "baseline") if n in results]
    compared = "game" in results and "baseline" in results
    print(f"{'median of ' + str(args.runs) + ' runs':34}" + "".join(f"{n:>12}" for n in names)
          + ("  game/beside" if "beside" in names else "")
          + ("       ratio  target" if compared else ""))
    for label, key, form, target in rows:
        values = {n: median(results[n], key) for n in names}
        line = f"{label:34}" + "".join(f"{form.format(v):>12}" for v in values.values())
        if "beside" in values:
            line += f"{values['game'] / values['beside']:13.2f}" if values["beside"] else ""
        if compared:
            ratio = values["game"] / values["baseline"] if values["baseline"] else float("nan")
            line += f"{ratio:12.2f}"
            if target is not None:
                line += f"  <= {target:.2f} {'met' if ratio <= target else 'MISSED'}"
        print(line)
    if "game" in results:
        game = results["game"]
        lengths = [r["game_seconds"] for r in game]
        ticks = [r["frame_ticks"] for r in game]
        print(f"game length Start to box: {min(lengths):.3f}-{max(lengths):.3f} s"
              f" (target 30.0 +- 0.1); frame ticks {min(ticks):.0f}-{max(ticks):.0f}"
              f" (target >= 999 of 1000)")
        print(f"tick interval: median {median(game, 'interval_median_ms'):.2f} ms,"
              f" p99 {median(game, 'interval_p99_ms'):.2f} ms (worst run"
              f" {max(r['interval_p99_ms'] for r in game):.2f}),"
              f" max {median(game, 'interval_max_ms'):.2f} ms (worst run"
              f" {max(r['interval_max_ms'] for r in game):.2f}); targets p99 <= 31.5, max <= 40")


if __name__ == "__main__":
    main()
