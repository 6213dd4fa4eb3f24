"""The processor time each test of a CTest run takes: runs the given ctest command and, every
second, adds up the CPU (user and system, of the live processes and of the children they
have reaped) of each process ctest started and all under it. Prints each test's command with
its CPU and wall seconds, most CPU first, and the total. Processes that leave the test's tree
(a daemon such as wineserver) are not counted.

    python3 bench/test_cpu.py ctest --test-dir build-tests -j 8

Asserts nothing: a benchmark is not a test."""

import os
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def processes():
    """Each live process's parent and CPU seconds, its reaped children's included."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        found[int(pid)] = (int(fields[1]), sum(int(f) for f in fields[11:15]) / TICK)
    return found


def described(pid):
    try:
        line = open(f"/proc/{pid}/cmdline").read().replace("\0", " ").strip()
        env = open(f"/proc/{pid}/environ").read().split("\0")
    except OSError:
        return None
    return " ".join([line] + [v for v in env if v.startswith("TORVIMO_ENGINE=")])


def main():
    ctest = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
    tests = {}
    while ctest.poll() is None:
        table = processes()
        children = {}
        for pid, (parent, _) in table.items():
            children.setdefault(parent, []).append(pid)
        now = time.monotonic()
        for root in children.get(ctest.pid, []):
            cpu, stack = 0.0, [root]
            while stack:
                pid = stack.pop()
                cpu += table[pid][1]
                stack += children.get(pid, [])
            test = tests.setdefault(root, {"command": None, "first": now})
            test["command"] = described(root) or test["command"]
            test["cpu"], test["last"] = max(test.get("cpu", 0.0), cpu), now
        time.sleep(1)
    rows = sorted(tests.values(), key=lambda t: -t["cpu"])
    for t in rows:
        print(f"{t['cpu']:8.1f} s CPU {t['last'] - t['first']:6.0f} s  {(t['command'] or '?')[:160]}")
    print(f"{sum(t['cpu'] for t in rows):.0f} s of CPU in {len(rows)} tests")
    sys.exit(ctest.returncode)


if __name__ == "__main__":
    main()
