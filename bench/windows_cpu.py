"""The CPU of the Windows program under Wine over a 30-second game with no pad: the game's
own count from Start to the result (cpu_seconds, as the measuring build prints it) and the
whole Wine process's, read from /proc just before it closes. The measuring programs of two
Windows builds run in turn, RUNS times each, in one warm Wine prefix, so that a change is
measured against the program before it in the same runs.

    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \\
        python3 bench/windows_cpu.py BUILD_WIN OTHER_BUILD_WIN [RUNS]

Prints each run and the medians. Asserts nothing: a benchmark is not a test."""

import os
import statistics
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "x11"))
sys.path.insert(0, os.path.join(here, "..", "tests", "windows"))
import e2e  # noqa: E402
import wineprefix  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def process_cpu(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def main():
    builds = {path: os.path.join(path, "bench", "torvimo_measured.exe") for path in sys.argv[1:3]}
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    results = {path: [] for path in builds}
    with wineprefix.Prefix() as prefix:
        programs = {path: e2e.Program(exe, prefix=prefix) for path, exe in builds.items()}
        for run in range(runs):
            for path in builds:
                game = e2e.Torvimo(program=programs[path])
                game.key("F2")
                e2e.wait_for_box(game, 60)
                whole = process_cpu(game.process.pid)
                _, out, _ = game.close()
                figures = dict(f.split("=") for f in out.split() if "=" in f)
                results[path].append((float(figures["cpu_seconds"]), whole))
                print(f"{path} run {run + 1}: game {results[path][-1][0]:.3f} s, "
                      f"process {whole:.2f} s", flush=True)
    for path, rows in results.items():
        print(f"{path}: game CPU median {statistics.median(r[0] for r in rows):.3f} s, "
              f"whole process {statistics.median(r[1] for r in rows):.2f} s")


if __name__ == "__main__":
    main()
