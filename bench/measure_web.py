"""Figures of the web page in Debian's chromium, headless, driven over the DevTools protocol
as the browser tests drive it (tests/web/chromium.py).

    /usr/bin/python3 bench/measure_web.py BUILD_WEB [--runs N] [--stress]
                                          [--mobile [--turn]] [--only WHAT ...]

WHAT is one of:

- size: the page's files (build-web/page) as served, each and together, plain and gzipped
  (gzip -9); what a first visit downloads to play (all but the icons: the page, its style
  and scripts, the .wasm, the manifest and the worker); and the one-file page of the zip
  (build-web/file);
- start: in one browser, N navigations of one tab to the page with the cache off:
  from the navigation's start to the page's data-state "ready", as the page's own clock
  (performance.now) reads it; then F2, from the key event's time stamp to the first
  animation frame after the canvas first holds the blanked playfield, which is when the
  browser puts that frame on the screen, and the same for the first tick's frame with the
  ball, which the game draws 30 ms after Start;
- pacing: N whole games on the measuring page (build-web/measured), steered with held
  arrow keys, each in a browser of its own: its console line (game length, frame ticks,
  median, 99th percentile and longest interval between ticks);
- cpu: the game page (build-web/page) and a minimal page (bench/web-baseline: the same
  seven-entry menu bar, a whole 400 x 250 canvas repainted with putImageData every 30 ms for
  30 seconds after F2, then one dialog), N runs of each, alternated, each in a browser of
  its own, with the same held keys: the CPU time of all the browser's processes (utime and
  stime of every process under the browser, from /proc) from F2 to the result box.

With --stress, `stress-ng --cpu 2` keeps both processors busy during every run. With --mobile,
every page is on an emulated phone, 390 x 844 CSS pixels at device ratio 3 with a touch
screen, where the game page shows its touch pad; the games are steered by a finger on the
pad's corners instead of held keys (the same touches on the minimal page, which has no pad).
With --turn as well, the phone turns to landscape 10 seconds into each game and back 10
seconds later. Prints each run, then a summary in Markdown for the README. Asserts nothing: a benchmark is
not a test."""

import argparse
import glob
import gzip
import os
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
from chromium import Browser, Server  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")

# The phone of --mobile, and where its pad is when the page shows none.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True,
         "screenOrientation": {"type": "portraitPrimary", "angle": 0}}
PHONE_PAD = (8, 473, 175)

# Watches the page from its first script on: when data-state becomes "ready", when F2 comes,
# and the first animation frames after the canvas first holds the black playfield that Start
# blanks, and the lime ball of the first tick.
WATCHER = r"""
(() => {
  const seen = window.__torvimo = {};
  new MutationObserver(() => {
    if (document.documentElement.dataset.state === "ready" && seen.ready === undefined)
      seen.ready = performance.now();
  }).observe(document, {attributes: true, subtree: true, attributeFilter: ["data-state"]});
  addEventListener("keydown", (event) => {
    if (event.key !== "F2" || seen.f2 !== undefined)
      return;
    seen.f2 = event.timeStamp;
    const canvas = document.getElementById("Image1");
    const context = canvas.getContext("2d", {willReadFrequently: true});
    const look = () => {
      const field = context.getImageData(200, 240, 1, 1).data;
      if (seen.blankHeld === undefined && field[0] === 0 && field[1] === 0 && field[2] === 0) {
        seen.blankHeld = true;
        requestAnimationFrame((shown) => { seen.blank = shown; });
      }
      const pixel = context.getImageData(27, 19, 1, 1).data;
      if (pixel[0] === 0 && pixel[1] === 255 && pixel[2] === 0)
        requestAnimationFrame((shown) => { seen.frame = shown; });
      else
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, true);
})();
"""

# Resolves once the result box (or the baseline's dialog) shows.
BOX_SHOWN = r"""
new Promise((resolve) => {
  const check = () => {
    // The page may make the box only when it first shows it.
    const box = document.getElementById("MessageDlg");
    if (box && box.checkVisibility()) {
      observer.disconnect();
      resolve(performance.now());
    }
  };
  const observer = new MutationObserver(check);
  observer.observe(document.body, {attributes: true, childList: true, subtree: true});
  check();
})
"""


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total


def steer(page):
    """Held keys for 28 seconds, as bench/measure.py holds them: Right and Left in turn,
    with Down."""
    for lap in range(14):
        key = "ArrowRight" if lap % 2 == 0 else "ArrowLeft"
        page.down(key)
        page.down("ArrowDown")
        time.sleep(1.0)
        page.up(key)
        page.up("ArrowDown")
        time.sleep(1.0)


def phone(page):
    page.call("Emulation.setDeviceMetricsOverride", PHONE)
    page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def steer_by_touch(page, turn=False):
    """A finger on the pad for 28 seconds, as steer() holds keys: on its lower right corner
    and its lower left in turn, one second each, lifted for a second between; with turn, the
    phone turned to landscape at 10 seconds and back at 20."""
    def pad():
        return page.evaluate("(() => { const p = document.querySelector('.pad');"
                             " if (!p) return null; const r = p.getBoundingClientRect();"
                             " return [r.left, r.top, r.width]; })()") or PHONE_PAD
    left, top, size = pad()
    for lap in range(14):
        if turn and lap in (5, 10):
            landscape = lap == 5
            page.call("Emulation.setDeviceMetricsOverride", dict(
                PHONE, width=PHONE["height"] if landscape else PHONE["width"],
                height=PHONE["width"] if landscape else PHONE["height"],
                screenOrientation={"type": "landscapePrimary", "angle": 90} if landscape
                else PHONE["screenOrientation"]))
            left, top, size = pad()
        column = 2.5 if lap % 2 == 0 else 0.5
        point = {"x": left + column * size / 3, "y": top + 2.5 * size / 3, "id": 1}
        page.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        time.sleep(1.0)
        page.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": [point]})
        time.sleep(1.0)


def size(build):
    rows = []
    for folder in ("page", "file"):
        for path in sorted(glob.glob(os.path.join(build, folder, "*"))):
            data = open(path, "rb").read()
            rows.append((f"{folder}/{os.path.basename(path)}", len(data),
                         len(gzip.compress(data, 9))))
    for name, plain, packed in rows:
        print(f"{name:28} {plain:8} bytes, gzipped {packed:7} bytes")
    page = [r for r in rows if r[0].startswith("page/")]
    visit = [r for r in page if not r[0].endswith(".png")]
    single = [r for r in rows if r[0].startswith("file/")]
    return {"page": (sum(r[1] for r in page), sum(r[2] for r in page)),
            "visit": (sum(r[1] for r in visit), sum(r[2] for r in visit)),
            "file": (sum(r[1] for r in single), sum(r[2] for r in single))}


def start(build, runs, mobile=False):
    browser = Browser()
    server = Server(os.path.join(build, "page"))
    ready, blank, frame = [], [], []
    try:
        page = browser.new_page()
        if mobile:
            phone(page)
        page.call("Network.enable")
        page.call("Network.setCacheDisabled", {"cacheDisabled": True})
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCHER})
        for i in range(runs):
            page.goto(f"{server.url}index.html?run={i}")
            page.key("F2")
            seen = {}
            end = time.monotonic() + 30
            while "frame" not in seen and time.monotonic() < end:
                seen = page.evaluate("window.__torvimo")
                time.sleep(0.05)
            ready.append(seen["ready"])
            blank.append(seen["blank"] - seen["f2"])
            frame.append(seen["frame"] - seen["f2"])
            print(f"start {i + 1}: navigation to ready {ready[-1]:.1f} ms, F2 to the blank"
                  f" playfield shown {blank[-1]:.1f} ms, to the first tick's frame shown"
                  f" {frame[-1]:.1f} ms", flush=True)
    finally:
        server.close()
        browser.close()
    return ready, blank, frame


def game(root, logs=False, mobile=False, turn=False):
    """One whole game of the page in root, in a browser of its own: the CPU seconds of all
    the browser's processes from F2 to the box, the span, and, where the page logs its
    figures, those."""
    browser = Browser()
    server = Server(root)
    try:
        page = browser.new_page()
        if mobile:
            phone(page)
        page.goto(server.url + "index.html")
        time.sleep(0.5)
        pids = browser.pids()
        before = cpu_seconds(pids)
        started = time.monotonic()
        page.key("F2")
        if mobile:
            steer_by_touch(page, turn)
        else:
            steer(page)
        page.evaluate(BOX_SHOWN, timeout=60)
        span = time.monotonic() - started
        pids = set(pids) | set(browser.pids())
        cpu = (cpu_seconds(pids) - before) / TICKS
        # The page logs its figures just before the box shows; the message may come after.
        end = time.monotonic() + 10
        logged = []
        while time.monotonic() < end:
            logged = [line for line in page.console() if "game_seconds=" in line]
            if logged or not logs:
                break
            browser.wait_event("Runtime.consoleAPICalled", 1, page.session, len(browser.events))
    finally:
        server.close()
        browser.close()
    figures = dict(field.split("=") for field in (logged[-1].split() if logged else [])
                   if "=" in field)
    return {"cpu": cpu, "span": span, **{k: float(v) for k, v in figures.items()}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-web")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--stress", action="store_true")
    parser.add_argument("--mobile", action="store_true")
    parser.add_argument("--turn", action="store_true")
    parser.add_argument("--only", nargs="+", choices=["size", "start", "pacing", "cpu"],
                        default=["size", "start", "pacing", "cpu"])
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    stress = None
    if args.stress:
        stress = subprocess.Popen(["stress-ng", "--cpu", "2", "--quiet"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
    note = " with stress-ng --cpu 2" if args.stress else ""
    if args.mobile:
        note += ", on a phone (390 x 844, ratio 3, the pad shown, steered by touch)"
        if args.turn:
            note += ", turned to landscape and back"
    summary = []
    try:
        if "size" in args.only:
            sizes = size(build)
            plain, packed = sizes["page"]
            summary.append(f"| page, script and wasm (`build-web/page`) | {plain} bytes,"
                           f" {packed} bytes ({packed / 1024:.1f} KiB) gzipped |"
                           f" |")
            plain, packed = sizes["visit"]
            summary.append(f"| what a first visit downloads to play (`build-web/page` but the"
                           f" icons) | {plain} bytes, {packed} bytes ({packed / 1000:.1f} KB)"
                           f" gzipped | ≤ 34 KB gzipped |")
            plain, packed = sizes["file"]
            summary.append(f"| one-file page of the zip (`build-web/file`) | {plain} bytes,"
                           f" {packed} bytes ({packed / 1024:.1f} KiB) gzipped | |")
        if "start" in args.only:
            ready, blank, frame = start(build, args.runs, args.mobile)
            summary.append(f"| navigation to the ready page, median of {args.runs}{note} |"
                           f" {statistics.median(ready):.0f} ms (runs {min(ready):.0f}–"
                           f"{max(ready):.0f}) | ≤ 150 ms |")
            summary.append(f"| F2 to the first frame on screen (the blanked playfield), median"
                           f" of {args.runs}{note} | {statistics.median(blank):.0f} ms (runs"
                           f" {min(blank):.0f}–{max(blank):.0f}) | ≤ 50 ms |")
            summary.append(f"| F2 to the first tick's frame on screen (the ball, 30 ms after"
                           f" Start), median of {args.runs}{note} |"
                           f" {statistics.median(frame):.0f} ms (runs {min(frame):.0f}–"
                           f"{max(frame):.0f}) | |")
        if "pacing" in args.only:
            games = []
            for i in range(args.runs):
                r = game(os.path.join(build, "measured"), logs=True, mobile=args.mobile,
                         turn=args.turn)
                games.append(r)
                print(f"pacing {i + 1}: {r.get('frame_ticks', 0):.0f} ticks in"
                      f" {r.get('game_seconds', 0):.3f} s, interval median"
                      f" {r.get('interval_median_ms', 0):.2f} ms, p99"
                      f" {r.get('interval_p99_ms', 0):.2f} ms, max"
                      f" {r.get('interval_max_ms', 0):.2f} ms", flush=True)
            ticks = [r["frame_ticks"] for r in games]
            medians = [r["interval_median_ms"] for r in games]
            p99 = [r["interval_p99_ms"] for r in games]
            summary.append(f"| pacing{note}, {args.runs} games: frame ticks | {min(ticks):.0f}–"
                           f"{max(ticks):.0f} | ≥ 995 |")
            summary.append(f"| interval between ticks, median | {statistics.median(medians):.2f}"
                           f" ms (runs {min(medians):.2f}–{max(medians):.2f}) | 30.0 ± 0.2 ms |")
            summary.append(f"| interval between ticks, 99th percentile |"
                           f" {statistics.median(p99):.2f} ms (runs {min(p99):.2f}–"
                           f"{max(p99):.2f}) | ≤ 33 ms |")
        if "cpu" in args.only:
            results = {"game": [], "baseline": []}
            roots = {"game": os.path.join(build, "page"),
                     "baseline": os.path.join(here, "web-baseline")}
            for i in range(args.runs):
                for name in ("game", "baseline"):
                    r = game(roots[name], mobile=args.mobile, turn=args.turn)
                    results[name].append(r)
                    print(f"cpu {i + 1} {name:8}: {r['cpu']:.2f} s of CPU over"
                          f" {r['span']:.2f} s", flush=True)
            game_cpu = statistics.median(r["cpu"] for r in results["game"])
            base_cpu = statistics.median(r["cpu"] for r in results["baseline"])
            summary.append(f"| CPU of all the browser's processes over a 30-s game{note},"
                           f" median of {args.runs} | {game_cpu:.2f} s against"
                           f" {base_cpu:.2f} s for the minimal page: ratio"
                           f" {game_cpu / base_cpu:.2f} | ≤ 0.8 |")
    finally:
        if stress:
            stress.terminate()
            stress.wait()

    print()
    print("| measured in headless chromium | figure | target |")
    print("|---|---|---|")
    for line in summary:
        print(line)


if __name__ == "__main__":
    main()
