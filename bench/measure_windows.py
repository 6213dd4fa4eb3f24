"""Figures of the Windows program under Wine beside the Linux program, on a private X server:
the size of the program file, the time from launch to the mapped window, and a 30-second
game's real length from Start to the result box with the frame ticks it ran (as the
measuring builds count them).

    python3 bench/measure_windows.py BUILD_DIR BUILD_WIN_DIR [RUNS]

It starts an X server of its own unless DISPLAY names one (say, under xvfb-run).

Windows start-up is measured twice: cold, when Wine's server and services start with the
program, and warm, with the server already up, as on a desktop where Wine programs run.
Prints the figures. Asserts nothing."""

import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "x11"))
sys.path.insert(0, os.path.join(here, "..", "tests", "windows"))
import measure  # noqa: E402
import wineprefix  # noqa: E402
import xwin  # noqa: E402

def launch(args, env, output=subprocess.DEVNULL):
    """Starts a program; the process, its window and the seconds until the window mapped.
    Its output goes to a file, not a pipe: Wine's services, started with the first program,
    inherit it and outlive the program."""
    started = time.monotonic()
    process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=output,
                               stderr=subprocess.DEVNULL)
    windows = xwin.find_windows("Torvimo", 30)
    if not windows:
        process.kill()
        raise RuntimeError(f"{args}: no window")
    return process, windows[0], time.monotonic() - started


def close(process, window):
    xwin.request_close(window)
    process.wait(timeout=20)


def startup(args, env, runs, between):
    times = []
    for _ in range(runs):
        process, window, seconds = launch(args, env)
        times.append(seconds)
        time.sleep(0.5)
        close(process, window)
        between()
    return times


def game(args, env):
    """One game with held arrow keys: its length in seconds and its frame ticks."""
    output = tempfile.TemporaryFile(mode="w+")
    process, window, _ = launch(args, env, output)
    time.sleep(0.5)
    xwin.xdotool("key", "F2")
    measure.steer()
    box = []
    end = time.monotonic() + 30
    while not box and time.monotonic() < end:
        box = [w for w in xwin.find_windows("Torvimo", 0.5) if w != window]
    xwin.xdotool("key", "Return")
    time.sleep(0.5)
    close(process, window)
    output.seek(0)
    figures = dict(line.split("=") for line in output.read().split() if "=" in line)
    return float(figures["game_seconds"]), int(figures["frame_ticks"])


def spread(values, unit):
    return f"{min(values):.3f}–{max(values):.3f} {unit} (median {statistics.median(values):.3f})"


def main():
    build = os.path.abspath(sys.argv[1])
    build_win = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    server = None if os.environ.get("DISPLAY") else measure.start_xvfb()
    window_manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    runtime = os.environ.get("XDG_RUNTIME_DIR") or "/tmp"
    linux_env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
    exe = os.path.join(build_win, "torvimo.exe")
    shipped = glob.glob(os.path.join(build_win, "package", "torvimo-*-win64", "torvimo.exe"))
    try:
        with wineprefix.Prefix() as prefix:
            cold = startup(["wine", exe], prefix.env, runs, prefix.wait)
            # A persistent server stands in for a desktop session where Wine is already up.
            keeper = subprocess.Popen(["wineserver", "-f", "-p"], env=prefix.env)
            warm = startup(["wine", exe], prefix.env, runs + 1, lambda: time.sleep(0.5))[1:]
            win_game = game(["wine", os.path.join(build_win, "bench", "torvimo_measured.exe")],
                            prefix.env)
            subprocess.run(["wineserver", "-k"], env=prefix.env)
            keeper.wait()
        linux = startup([os.path.join(build, "torvimo")], linux_env, runs, lambda: None)
        linux_game = game([os.path.join(build, "bench", "torvimo_measured")], linux_env)
    finally:
        window_manager.kill()
        window_manager.wait()
        if server:
            server.kill()
    print(f"torvimo.exe as shipped (stripped): {os.path.getsize(shipped[0]) / 1024:.0f} KiB"
          if shipped else "torvimo.exe as shipped: not packed (build the package-windows target)")
    print(f"torvimo.exe as built: {os.path.getsize(exe) / 1024:.0f} KiB")
    with tempfile.TemporaryDirectory() as scratch:
        stripped = os.path.join(scratch, "torvimo")
        subprocess.run(["strip", "-o", stripped, os.path.join(build, "torvimo")], check=True)
        print(f"Linux torvimo, stripped: {os.path.getsize(stripped) / 1024:.0f} KiB"
              " (and the Qt libraries beside it)")
    print(f"start-up to mapped window, Windows under Wine, cold: {spread(cold, 's')}")
    print(f"start-up to mapped window, Windows under Wine, warm: {spread(warm, 's')}")
    print(f"start-up to mapped window, Linux: {spread(linux, 's')}")
    print(f"game, Windows under Wine: {win_game[0]:.3f} s, {win_game[1]} frame ticks")
    print(f"game, Linux: {linux_game[0]:.3f} s, {linux_game[1]} frame ticks")


if __name__ == "__main__":
    main()
