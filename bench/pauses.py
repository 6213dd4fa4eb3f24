"""How long a process that asks to wake every millisecond goes without waking: the longest
gaps between two of its wake-ups over SECONDS (20 by default). Run it at real-time priority,
on a quiet machine and beside a load, to see what the machine can promise a game's timer
whatever the game's priority:

    chrt -f 50 python3 bench/pauses.py
    stress-ng --cpu 2 --timeout 25s & chrt -f 50 python3 bench/pauses.py

Prints the number of gaps over 5 ms and the eight longest. Asserts nothing: a benchmark is
not a test."""

import sys
import time

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
end = time.monotonic() + seconds
last = time.monotonic()
gaps = []
while last < end:
    time.sleep(0.001)
    now = time.monotonic()
    if now - last > 0.005:
        gaps.append(now - last)
    last = now
gaps.sort()
print(f"{len(gaps)} gaps over 5 ms in {seconds:g} s; the longest, ms:",
      " ".join(f"{g * 1000:.1f}" for g in gaps[-8:]))
