"""Figures of the web page in each engine the browser tests drive (Chromium, Firefox ESR,
WebKitGTK), through the tests' own drivers (tests/web/engines.mjs, run by bench/web_runs.mjs
under node; `npm ci --prefix tests/web` first).

    /usr/bin/python3 bench/measure_web.py BUILD_WEB [--runs N] [--stress] [--only WHAT ...]
                                         [--engines chromium firefox webkit]
                                         [--mobile [--turn]] [--threads]
                                         [--beside OTHER_BUILD_WEB [--no-baseline]]

WHAT is one of:

- size: the page's files (build-web/page) as served, each and together, plain and gzipped
  (gzip -9); what a first visit downloads to play (all but the icons: the page, its style
  and scripts, the .wasm, the manifest and the worker); and the one-file page of the zip
  (build-web/file);
- start: in Chromium and Firefox started on the page with no driver attached (as a player
  starts them; a driver does work of its own at each new document), ten loads of the page,
  served with no caching, after one that warms the browser: from the navigation's start to
  the page's data-state "ready", as the page's own clock (performance.now) reads it. Then,
  in one browser through the tests' driver (for WebKit and the phone, the only ready time),
  N loads of the page: the same, and F2, from the key event's time stamp to the first animation frame after the
  canvas first holds the blanked playfield, which is when the browser puts that frame on
  the screen, and the same for the first tick's frame with the ball, which the game draws
  30 ms after Start;
- pacing: N whole games on the measuring page (build-web/measured), steered with held
  arrow keys, each in a browser of its own: its console line (game length, frame ticks,
  median, 99th percentile and longest interval between ticks);
- cpu: the game page (build-web/page) and a minimal page (bench/web-baseline: the same
  seven-entry menu bar, a whole 400 x 250 canvas repainted with putImageData every 30 ms for
  30 seconds after F2, then one dialog), N runs of each, alternated, each in a browser of
  its own, with the same held keys: the CPU time of all the browser's processes (utime and
  stime of every process under the browser, from /proc; for WebKitGTK the driver, the
  MiniBrowser with its web processes, and the Xvfb it draws on) from F2 to the result box,
  F2 coming once Chromium's own start-up is over (its top-chrome WebUI renderer idle for a
  second), and each run split by process (Chromium's by its --type, that renderer as
  "renderer webui", the browser process as "chromium"), with the seconds from the browser's
  launch to F2; with --threads, by thread too (the renderer's main thread as
  "renderer/chromium").

With --beside (cpu), the page of another build-web (an earlier commit's, say) runs in turn
with the two, so that a change is measured against the page before it in the same runs, each
run also against the one beside it and each kind of process apart; with --no-baseline as
well, without the minimal page, which saves a third of the time.
With --stress, `stress-ng --cpu 2` keeps both processors busy during every run. With --mobile
(chromium only, the default engine then: the phone is emulated over the DevTools protocol),
every page is on an emulated phone, 390 x 844 CSS pixels at device ratio 3 with a touch
screen, where the game page shows its touch pad; the games are steered by a finger on the
pad's corners instead of held keys (the same touches on the minimal page, which has no pad).
With --turn as well, the phone turns to landscape 10 seconds into each game and back 10
seconds later. Prints each
run, then a summary in Markdown for docs/web-engines.md. Asserts nothing: a benchmark is not
a test."""

import argparse
import glob
import gzip
import json
import os
import statistics
import subprocess

here = os.path.dirname(os.path.abspath(__file__))
RUNS = os.path.join(here, "web_runs.mjs")
ENGINES = ["chromium", "firefox", "webkit"]
# Engines started with no driver for the ready time, and how many loads they measure.
BARE = ["chromium", "firefox"]
READY_LOADS = 10

def runs(*args, phone=()):
    """The JSON lines a run of web_runs.mjs prints; phone: its --mobile and --turn."""
    env = dict(os.environ, CLK_TCK=str(os.sysconf("SC_CLK_TCK")))
    out = subprocess.run(["node", RUNS, *args, *phone], check=True, capture_output=True, text=True,
                         env=env, timeout=600).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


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


def bare_ready(engine, build):
    ready = [r["ready"] for r in runs("ready", engine, os.path.join(build, "page"),
                                      str(READY_LOADS))]
    print(f"{engine} ready with no driver: {', '.join(f'{v:.0f}' for v in ready)} ms", flush=True)
    return ready


def start(engine, build, count, phone):
    ready, blank, frame = [], [], []
    for i, r in enumerate(runs("start", engine, os.path.join(build, "page"), str(count),
                               phone=phone)):
        ready.append(r["ready"])
        blank.append(r["blank"])
        frame.append(r["frame"])
        print(f"{engine} start {i + 1}: navigation to ready {ready[-1]:.1f} ms, F2 to the"
              f" blank playfield shown {blank[-1]:.1f} ms, to the first tick's frame shown"
              f" {frame[-1]:.1f} ms", flush=True)
    return ready, blank, frame


def game(engine, root, phone):
    """One whole game of the page in root, in a browser of its own: the CPU seconds of all
    the browser's processes from F2 to the box, the span, and, where the page logs its
    figures, those."""
    return runs("game", engine, root, phone=phone)[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-web")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--stress", action="store_true")
    parser.add_argument("--only", nargs="+", choices=["size", "start", "pacing", "cpu"],
                        default=["size", "start", "pacing", "cpu"])
    parser.add_argument("--engines", nargs="+", choices=ENGINES,
                        help=f"default: {' '.join(ENGINES)}; with --mobile, chromium")
    parser.add_argument("--mobile", action="store_true",
                        help="on an emulated phone, steered by touch (chromium only: the"
                        " phone is emulated over the DevTools protocol)")
    parser.add_argument("--threads", action="store_true",
                        help="with cpu: each run's threads that took 0.05 s or more")
    parser.add_argument("--beside", help="with cpu: another build-web whose page runs in turn"
                        " with the two, so that a change is measured against the page before it")
    parser.add_argument("--no-baseline", action="store_true",
                        help="with --beside: the two pages alone, without the minimal page")
    parser.add_argument("--turn", action="store_true",
                        help="with --mobile: the phone turned to landscape 10 s into each game"
                        " and back 10 s later")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.no_baseline and not args.beside:
        parser.error("--no-baseline measures the page beside another: it needs --beside")
    if args.turn and not args.mobile:
        parser.error("--turn turns the phone of --mobile")
    if args.mobile and set(args.engines or []) - {"chromium"}:
        parser.error("--mobile emulates the phone over the DevTools protocol: chromium only")
    engines = args.engines or (["chromium"] if args.mobile else ENGINES)
    phone = ["--mobile"] * args.mobile + ["--turn"] * args.turn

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
            summary.append(f"| any | the page's files (`build-web/page`) | {plain} bytes,"
                           f" {packed} bytes ({packed / 1024:.1f} KiB) gzipped | |")
            plain, packed = sizes["visit"]
            summary.append(f"| any | what a first visit downloads to play (`build-web/page` but"
                           f" the icons) | {plain} bytes, {packed} bytes"
                           f" ({packed / 1000:.1f} KB) gzipped | ≤ 34 KB gzipped |")
            plain, packed = sizes["file"]
            summary.append(f"| any | one-file page of the zip (`build-web/file`) | {plain}"
                           f" bytes, {packed} bytes ({packed / 1024:.1f} KiB) gzipped | |")
        for engine in engines:
            summary.extend(measure(engine, build, args, note, phone))
    finally:
        if stress:
            stress.terminate()
            stress.wait()

    print()
    print("| engine | measured | figure | target |")
    print("|---|---|---|---|")
    for line in summary:
        print(line)


def seconds(table, least=0):
    """A split of CPU seconds, largest first, from least on."""
    return ", ".join(f"{k} {v:.2f}" for k, v in sorted(table.items(), key=lambda kv: -kv[1])
                     if v >= least)


def spread(values, digits=0):
    return (f"{statistics.median(values):.{digits}f} (runs {min(values):.{digits}f}–"
            f"{max(values):.{digits}f})")


def measure(engine, build, args, note, phone):
    """The summary's rows of one engine."""
    rows = []
    if "start" in args.only:
        bare = engine in BARE and not phone
        if bare:
            rows.append(f"| {engine} | navigation to the ready page, no driver attached, median"
                        f" of {READY_LOADS} loads{note} | {spread(bare_ready(engine, build))} ms"
                        f" | ≤ 150 ms |")
        ready, blank, frame = start(engine, build, args.runs, phone)
        rows.append(f"| {engine} | navigation to the ready page through the tests' driver,"
                    f" median of {args.runs}{note} | {spread(ready)} ms |"
                    f"{'' if bare else ' ≤ 150 ms'} |")
        rows.append(f"| {engine} | F2 to the first frame on screen (the blanked playfield),"
                    f" median of {args.runs}{note} | {spread(blank)} ms | ≤ 50 ms |")
        rows.append(f"| {engine} | F2 to the first tick's frame on screen (the ball, 30 ms"
                    f" after Start), median of {args.runs}{note} | {spread(frame)} ms | |")
    if "pacing" in args.only:
        games = []
        for i in range(args.runs):
            r = game(engine, os.path.join(build, "measured"), phone)
            games.append(r)
            print(f"{engine} pacing {i + 1}: {r.get('frame_ticks', 0):.0f} ticks in"
                  f" {r.get('game_seconds', 0):.3f} s, interval median"
                  f" {r.get('interval_median_ms', 0):.2f} ms, p99"
                  f" {r.get('interval_p99_ms', 0):.2f} ms, max"
                  f" {r.get('interval_max_ms', 0):.2f} ms", flush=True)
        ticks = [r["frame_ticks"] for r in games]
        medians = [r["interval_median_ms"] for r in games]
        p99 = [r["interval_p99_ms"] for r in games]
        rows.append(f"| {engine} | pacing{note}, {args.runs} games: frame ticks |"
                    f" {min(ticks):.0f}–{max(ticks):.0f} | ≥ 995 |")
        rows.append(f"| {engine} | interval between ticks, median | {spread(medians, 2)} ms |"
                    f" 30.0 ± 0.2 ms |")
        rows.append(f"| {engine} | interval between ticks, 99th percentile | {spread(p99, 2)} ms"
                    f" | ≤ 33 ms |")
    if "cpu" in args.only:
        roots = {"game": os.path.join(build, "page")}
        if not args.no_baseline:
            roots["baseline"] = os.path.join(here, "web-baseline")
        if args.beside:
            roots["beside"] = os.path.join(os.path.abspath(args.beside), "page")
        names = [n for n in ("game", "beside", "baseline") if n in roots]
        results = {name: [] for name in names}
        for i in range(args.runs):
            for name in names:
                r = game(engine, roots[name], phone)
                results[name].append(r)
                print(f"{engine} cpu {i + 1} {name:8}: {r['cpu']:.2f} s of CPU over"
                      f" {r['span']:.2f} s, F2 {r['launch']:.2f} s after the browser's launch"
                      f" ({seconds(r['split'])})", flush=True)
                if args.threads:
                    print(f"    threads: {seconds(r['threads'], least=0.05)}")
        game_cpu = [r["cpu"] for r in results["game"]]
        if "baseline" in results:
            base_cpu = [r["cpu"] for r in results["baseline"]]
            pairs = [g / b for g, b in zip(game_cpu, base_cpu)]
            rows.append(f"| {engine} | CPU of all the browser's processes over a 30-s game{note},"
                        f" median of {args.runs} | {spread(game_cpu, 2)} s against"
                        f" {spread(base_cpu, 2)} s for the minimal page: ratio"
                        f" {statistics.median(game_cpu) / statistics.median(base_cpu):.2f}"
                        f" (each run against the minimal page's next to it:"
                        f" {spread(pairs, 2)}) | ≤ 0.8 |")
        else:
            rows.append(f"| {engine} | CPU of all the browser's processes over a 30-s"
                        f" game{note}, median of {args.runs} | {spread(game_cpu, 2)} s | |")
        if args.beside:
            beside = [r["cpu"] for r in results["beside"]]
            pairs = [g / b for g, b in zip(game_cpu, beside)]
            rows.append(f"| {engine} | the same, the page of {args.beside} in the same runs |"
                        f" {spread(beside, 2)} s: this page against it"
                        f" {statistics.median(game_cpu) / statistics.median(beside):.2f} (each"
                        f" run against the one beside it: {spread(pairs, 2)}) | |")
            for kind in sorted({k for r in results["game"] + results["beside"]
                                for k in r["split"]}):
                mine = [r["split"].get(kind, 0) for r in results["game"]]
                theirs = [r["split"].get(kind, 0) for r in results["beside"]]
                if max(mine + theirs) >= 0.05:
                    rows.append(f"| {engine} | of which {kind} | {spread(mine, 2)} s against"
                                f" {spread(theirs, 2)} s | |")
    return rows


if __name__ == "__main__":
    main()
