"""Whole-process figures of the game beside a minimal Qt window, on a private X server.

    python3 bench/measure.py BUILD_DIR

Starts Xvfb, then for each program: the time from launch to its mapped window; for the
game, a 30-second game played with held arrow keys, its real length from Start to the
result box, its frame ticks (as the measuring build counts them) and the CPU time the
30 seconds took (from /proc), beside the same 30 seconds of the baseline; for both, the CPU
time and peak resident memory over the same span of running (from /usr/bin/time), and the
peak of private memory (RssAnon in /proc), which leaves out shared libraries and fonts.
Prints the figures and how they compare with the targets. Asserts nothing."""

import os
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "x11"))
import xwin  # noqa: E402

RUN_SECONDS = 33  # launch, a 30-second game, the result box, close


def start_xvfb():
    for number in range(150, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24",
                                       "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
            os.environ["DISPLAY"] = f":{number}"
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    return server
                time.sleep(0.05)
            server.kill()
    raise RuntimeError("no X server")


class PrivateMemory:
    """Samples the program's private (anonymous) resident memory while it runs: the part
    that is its own, apart from the pages of shared libraries and fonts."""

    def __init__(self, time_process):
        self.peak_kib = 0
        self._parent = time_process.pid
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.1):
            try:
                children = open(f"/proc/{self._parent}/task/{self._parent}/children").read()
                for pid in children.split():
                    for line in open(f"/proc/{pid}/status"):
                        if line.startswith("RssAnon:"):
                            self.peak_kib = max(self.peak_kib, int(line.split()[1]))
            except OSError:
                pass

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak_kib


def cpu_seconds(time_process):
    """CPU seconds used so far by the program that /usr/bin/time runs."""
    parent = time_process.pid
    total = 0
    for pid in open(f"/proc/{parent}/task/{parent}/children").read().split():
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])  # utime and stime
    return total / os.sysconf("SC_CLK_TCK")


def launch(program, title, runtime):
    """Starts program under /usr/bin/time; returns (process, time file, startup seconds, window)."""
    stats = tempfile.NamedTemporaryFile(delete=False, dir=runtime.name)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime.name, QT_QPA_PLATFORM="xcb")
    started = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", stats.name, program],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, text=True)
    memory = PrivateMemory(process)
    windows = xwin.find_windows(title, 20)
    if not windows:
        process.kill()
        raise RuntimeError(f"{program}: no window")
    return process, (stats.name, memory), time.monotonic() - started, windows[0]


def finish(process, stats, window):
    """Closes the window; the output, CPU seconds, peak resident and peak private KiB."""
    stats_file, memory = stats
    xwin.request_close(window)
    out, err = process.communicate(timeout=20)
    user, system, peak_kib = open(stats_file).read().split()[-3:]
    return out, err, float(user) + float(system), (int(peak_kib), memory.stop())


def steer():
    """Held keys for 28 seconds: a zigzag of Right and Left with Down, as a player steers.
    The baseline gets the same keys, so that both pay for the same input."""
    for lap in range(14):
        key = "Right" if lap % 2 == 0 else "Left"
        xwin.xdotool("keydown", key, "keydown", "Down")
        time.sleep(1.0)
        xwin.xdotool("keyup", key, "keyup", "Down")
        time.sleep(1.0)


def play(build, runtime):
    process, stats, startup, window = launch(os.path.join(build, "bench", "torvimo_measured"),
                                             "Torvimo", runtime)
    launched = time.monotonic()
    time.sleep(0.5)
    xwin.xdotool("key", "F2")
    cpu_at_start = cpu_seconds(process)
    steer()
    box = []
    while not box and time.monotonic() - launched < 60:
        box = [w for w in xwin.find_windows("Torvimo", 0.5) if w != window]
    game_cpu = cpu_seconds(process) - cpu_at_start
    xwin.xdotool("key", "Return")
    time.sleep(max(0.0, RUN_SECONDS - (time.monotonic() - launched)))
    out, err, cpu, peak = finish(process, stats, window)
    figures = dict(line.split("=") for line in out.split() if "=" in line)
    return (startup, cpu, peak, float(figures["game_seconds"]), int(figures["frame_ticks"]),
            game_cpu, err)


def baseline(build, runtime):
    process, stats, startup, window = launch(os.path.join(build, "bench", "qt_baseline"),
                                             "Baseline", runtime)
    time.sleep(0.5)
    cpu_at_start = cpu_seconds(process)
    started = time.monotonic()
    steer()
    time.sleep(max(0.0, 30 - (time.monotonic() - started)))
    game_cpu = cpu_seconds(process) - cpu_at_start
    time.sleep(RUN_SECONDS - 30.5)
    _, err, cpu, peak = finish(process, stats, window)
    return startup, cpu, peak, game_cpu, err


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    server = start_xvfb()
    runtime = tempfile.TemporaryDirectory()
    try:
        b_start, b_cpu, b_peak, b_game_cpu, b_err = baseline(build, runtime)
        g_start, g_cpu, g_peak, length, ticks, g_game_cpu, g_err = play(build, runtime)
    finally:
        server.kill()
        runtime.cleanup()
    print(f"{'':24}{'torvimo':>12}{'baseline':>12}{'ratio':>8}")
    print(f"{'start-up to window (s)':24}{g_start:12.3f}{b_start:12.3f}{g_start / b_start:8.2f}")
    print(f"{'CPU over the run (s)':24}{g_cpu:12.2f}{b_cpu:12.2f}{g_cpu / b_cpu:8.2f}")
    print(f"{'CPU over the 30 s (s)':24}{g_game_cpu:12.2f}{b_game_cpu:12.2f}"
          f"{g_game_cpu / b_game_cpu:8.2f}")
    print(f"{'peak resident (KiB)':24}{g_peak[0]:12d}{b_peak[0]:12d}{g_peak[0] / b_peak[0]:8.2f}")
    print(f"{'peak private (KiB)':24}{g_peak[1]:12d}{b_peak[1]:12d}{g_peak[1] / b_peak[1]:8.2f}")
    print(f"game length Start to result box: {length:.3f} s (target 30.0 +- 0.1)")
    print(f"frame ticks in the game: {ticks} (target at least 990 of 1000)")
    for name, ok in [("game length", abs(length - 30.0) <= 0.1), ("frame ticks", ticks >= 990),
                     ("CPU while playing within 10 % of baseline", g_game_cpu <= 1.1 * b_game_cpu),
                     ("peak resident memory within 10 % of baseline", g_peak[0] <= 1.1 * b_peak[0]),
                     ("peak private memory within 10 % of baseline", g_peak[1] <= 1.1 * b_peak[1])]:
        print(f"{'met' if ok else 'MISSED'}: {name}")
    if g_err or b_err:
        print("stderr:", g_err, b_err)


if __name__ == "__main__":
    main()
