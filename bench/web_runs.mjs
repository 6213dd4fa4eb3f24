// The browser runs of bench/measure_web.py, in any engine the page's tests drive, each
// printed as one line of JSON:
//
//   node bench/web_runs.mjs start ENGINE PAGE RUNS  in one browser, RUNS loads of the page
//       (served with no caching): ready, F2 to the blank playfield shown, F2 to the first
//       tick's frame shown, in ms
//   node bench/web_runs.mjs ready ENGINE PAGE RUNS  chromium or firefox started on the page
//       with no driver, as a player starts it: RUNS loads of the page (served with no
//       caching) after one that warms the browser, each the page's ready time in ms
//   node bench/web_runs.mjs game ENGINE ROOT  one whole game of the page in ROOT, in a
//       browser of its own, steered with held keys: the CPU seconds of all the browser's
//       processes from F2 to the box, split by process and by thread, the span, and the
//       figures the page logs
//   node bench/web_runs.mjs profile chromium ROOT  the same game, with V8's sampling profiler
//       on the page's main thread (a sample each 100 us): the time each function took itself,
//       by name, largest first, as { "name file": ms }; the page's own work by what it calls,
//       which CPU seconds on a shared machine cannot tell apart
//
// With --mobile (chromium only: the phone is emulated over the DevTools protocol), the page is
// on a phone, 390 x 844 CSS pixels at device ratio 3 with a touch screen, and the game is
// steered by a finger on the touch pad's corners; with --turn as well, the phone turns to
// landscape 10 seconds into the game and back 10 seconds later.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CHROMIUM, CHROMIUM_FLAGS, FIREFOX, VIEW, open } from '../tests/web/engines.mjs';
import { LOG_KEEPER, serve, sleep, waitUntil } from '../tests/web/harness.mjs';
import { emulate, Fingers } from '../tests/web/mobile.helpers.mjs';

const TICKS = Number(process.env.CLK_TCK ?? 100);

// The phone of --mobile (width, height, device ratio), and where its pad is on a page that
// shows none (the minimal page), which gets the same touches.
const PHONE = [390, 844, 3];
const PHONE_PAD = [8, 473, 175];

// Watches the page from its first script on: when data-state becomes "ready", when F2 comes,
// and the first animation frames after the canvas first holds the black playfield that Start
// blanks, and the lime ball of the first tick.
const WATCHER = `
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
`;

// Reports when data-state becomes "ready", and goes on to the page's next run.
const REPORTER = `
(() => {
  const root = document.documentElement;
  new MutationObserver((records, observer) => {
    if (root.dataset.state !== "ready")
      return;
    observer.disconnect();
    const ready = performance.now();
    const run = Number(new URLSearchParams(location.search).get("run"));
    navigator.sendBeacon("report", JSON.stringify({run, ready}));
    setTimeout(() => { location.search = "?run=" + (run + 1); }, 500);
  }).observe(root, {attributes: true, attributeFilter: ["data-state"]});
})();
`;

// The CPU ticks (utime + stime) in a /proc stat file, and the name in it.
function stat(path) {
  const text = readFileSync(path, 'latin1');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return [Number(fields[11]) + Number(fields[12]), text.slice(text.indexOf('(') + 1,
    text.lastIndexOf(')'))];
}

// The CPU ticks each of the processes still running has used, by pid, and each of their
// threads, by "pid/tid" (a process's own figure keeps the time of its threads that have ended).
function cpuTicks(pids) {
  const processes = new Map();
  const threads = new Map();
  for (const pid of pids) {
    try {
      processes.set(pid, { pid, used: stat(`/proc/${pid}/stat`)[0] });
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const [used, name] = stat(`/proc/${pid}/task/${tid}/stat`);
        threads.set(`${pid}/${tid}`, { pid, name, used });
      }
    } catch {
      // ended meanwhile
    }
  }
  return { processes, threads };
}

// The CPU seconds each entry of after used since before, summed by label(entry).
function spent(after, before, label) {
  const sums = {};
  for (const [key, entry] of after) {
    const name = label(entry);
    sums[name] = (sums[name] ?? 0) + (entry.used - (before.get(key)?.used ?? 0)) / TICKS;
  }
  return sums;
}

// What a process is, for the split of a game's CPU: Chromium's --type (renderer, gpu-process,
// utility, ...; the browser process has none), a Firefox child's type (tab, rdd, ...: its
// last argument), else the program's name.
function kind(pid) {
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, 'latin1').split(/[\0 ]/).filter(Boolean);
    const type = args.find((a) => a.startsWith('--type='));
    if (type) return type.slice(7) + (args.includes('--top-chrome-webui') ? ' webui' : '');
    if (args.includes('-contentproc')) return `firefox ${args.at(-1)}`;
    return args[0]?.split('/').pop() ?? 'unknown';
  } catch {
    return 'ended';
  }
}

// Held keys for 28 seconds, as bench/measure.py holds them: Right and Left in turn, with Down.
async function steer(session) {
  for (let lap = 0; lap < 14; lap++) {
    const key = lap % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
    await session.down(key);
    await session.down('ArrowDown');
    await sleep(1000);
    await session.up(key);
    await session.up('ArrowDown');
    await sleep(1000);
  }
}

// The session's page on the phone, upright or turned; the answer is the DevTools session
// that touches go through.
async function phone(session, landscape = false) {
  if (session.engine !== 'chromium')
    throw new Error(`--mobile: chromium only, not ${session.engine}`);
  const [width, height, ratio] = PHONE;
  return emulate(session.page, landscape ? height : width, landscape ? width : height, ratio);
}

// A finger on the pad for 28 seconds, as steer() holds keys: on its lower right corner and
// its lower left in turn, one second each, lifted for a second between; with turn, the phone
// turned to landscape at 10 seconds and back at 20.
async function steerByTouch(session, fingers, turn) {
  const pad = async () => await session.evaluate("(() => { const p = document.querySelector('.pad');" +
    ' if (!p) return null; const r = p.getBoundingClientRect();' +
    ' return [r.left, r.top, r.width]; })()') ?? PHONE_PAD;
  let [left, top, size] = await pad();
  for (let lap = 0; lap < 14; lap++) {
    if (turn && (lap === 5 || lap === 10)) {
      await phone(session, lap === 5);
      [left, top, size] = await pad();
    }
    const column = lap % 2 === 0 ? 2.5 : 0.5;
    await fingers.down(1, left + column * size / 3, top + 2.5 * size / 3);
    await sleep(1000);
    await fingers.up(1);
    await sleep(1000);
  }
}

async function start(engine, root, runs, mobile) {
  const session = await open(engine);
  const server = await serve(root, WATCHER);
  try {
    if (mobile) await phone(session);
    for (let i = 0; i < runs; i++) {
      await session.goto(`${server.url}index.html?run=${i}`);
      await session.key('F2');
      const seen = await waitUntil(async () => {
        const s = await session.evaluate('window.__torvimo');
        return s.frame !== undefined && s;
      }, 30000, 50);
      console.log(JSON.stringify({ ready: seen.ready, blank: seen.blank - seen.f2,
        frame: seen.frame - seen.f2 }));
    }
  } finally {
    await session.close();
    await server.close();
  }
}

// A driver attached to the browser does work of its own at each new document (puppeteer's
// costs Chromium 60 to 100 ms a load on the 2-core machine), so the ready time is measured
// in a browser that no driver is attached to: the page reports it and loads its next run.
async function ready(engine, root, runs) {
  const profile = mkdtempSync(join(tmpdir(), `torvimo-${engine}-`));
  let done, fail;
  const all = new Promise((resolve, reject) => { done = resolve; fail = reject; });
  const server = await serve(root, REPORTER, (body) => {
    const { run, ready } = JSON.parse(body);
    if (run > 0) console.log(JSON.stringify({ ready }));
    if (run >= runs) done();
  });
  const url = `${server.url}index.html?run=0`;
  const size = `--window-size=${VIEW.width},${VIEW.height}`;
  const [command, args] = {
    chromium: [CHROMIUM, [...CHROMIUM_FLAGS, '--headless=new', `--user-data-dir=${profile}`,
      size, url]],
    firefox: [FIREFOX, ['--headless', '--no-remote', '--profile', profile, size, url]],
  }[engine] ?? [];
  if (!command) throw new Error(`ready: chromium or firefox, not ${engine}`);
  const browser = spawn(command, args, { detached: true, stdio: 'ignore' });
  const timer = setTimeout(() => fail(new Error('the page did not report in time')),
    30000 + 5000 * runs);
  try {
    await all;
  } finally {
    clearTimeout(timer);
    try {
      process.kill(-browser.pid, 'SIGKILL');
    } catch {
      // gone already
    }
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Chromium goes on starting after the page is ready: its top-chrome WebUI renderer (the
// omnibox popup, which a headless browser never shows) takes a second or more of CPU in the
// first 5 to 7 seconds after launch, and would fall into the game of whichever page got ready
// first. Waits, 20 s at most, until that renderer has taken no CPU for a second.
async function settled(session) {
  const webui = session.pids().filter((pid) => kind(pid) === 'renderer webui');
  const used = () => [...cpuTicks(webui).processes.values()].reduce((a, p) => a + p.used, 0);
  let last = used();
  for (let waited = 0; webui.length && waited < 20000; waited += 1000) {
    await sleep(1000);
    const now = used();
    if (now === last) return;
    last = now;
  }
}

async function game(engine, root, mobile, turn, profiled = false) {
  const launched = Date.now();
  const session = await open(engine);
  const server = await serve(root, LOG_KEEPER);
  try {
    const fingers = mobile ? new Fingers(await phone(session)) : null;
    await session.goto(server.url + 'index.html');
    await sleep(500);
    await settled(session);
    let profiler = null;
    if (profiled) {
      if (engine !== 'chromium') throw new Error(`profile: chromium only, not ${engine}`);
      profiler = await session.page.createCDPSession();
      await profiler.send('Profiler.enable');
      await profiler.send('Profiler.setSamplingInterval', { interval: 100 });
      await profiler.send('Profiler.start');
    }
    let pids = new Set(session.pids());
    const before = cpuTicks(pids);
    const kinds = new Map([...pids].map((pid) => [pid, kind(pid)]));
    const started = Date.now();
    const launch = (started - launched) / 1000;
    await session.key('F2');
    if (fingers) await steerByTouch(session, fingers, turn);
    else await steer(session);
    const shown = await waitUntil(() => session.evaluate(
      "(() => { const box = document.getElementById('MessageDlg');" +
      ' return !!box && box.checkVisibility(); })()'), 60000, 20);
    if (!shown) throw new Error('no box after the game');
    if (profiler) {
      console.log(JSON.stringify(selfTimes((await profiler.send('Profiler.stop')).profile)));
      return;
    }
    const span = (Date.now() - started) / 1000;
    pids = new Set([...pids, ...session.pids()]);
    const after = cpuTicks(pids);
    for (const pid of pids) if (!kinds.has(pid)) kinds.set(pid, kind(pid));
    const split = spent(after.processes, before.processes, ({ pid }) => kinds.get(pid));
    // The renderer's main thread is "renderer/chromium".
    const threads = spent(after.threads, before.threads,
      ({ pid, name }) => `${kinds.get(pid)}/${name}`);
    const cpu = Object.values(split).reduce((a, b) => a + b, 0);
    const line = await waitUntil(async () => (await session.evaluate('window.__torvimoLog'))
      .find((l) => l.includes('game_seconds=')), 10000, 100);
    const figures = Object.fromEntries((line || '').split(/\s+/).filter((f) => f.includes('='))
      .map((f) => { const [k, v] = f.split('='); return [k, Number(v)]; }));
    console.log(JSON.stringify({ cpu, span, launch, split, threads, ...figures }));
  } finally {
    await session.close();
    await server.close();
  }
}

// The milliseconds each function of a V8 profile took itself, by name and file, largest first.
function selfTimes(profile) {
  const byNode = new Map();
  profile.samples.forEach((node, i) =>
    byNode.set(node, (byNode.get(node) ?? 0) + (profile.timeDeltas[i + 1] ?? 0) / 1000));
  const sums = {};
  for (const { id, callFrame: { functionName, url } } of profile.nodes) {
    const name = `${functionName || '(anonymous)'} ${url.split('/').pop()}`.trim();
    sums[name] = (sums[name] ?? 0) + (byNode.get(id) ?? 0);
  }
  return Object.fromEntries(Object.entries(sums).sort((a, b) => b[1] - a[1])
    .map(([name, ms]) => [name, Math.round(ms * 10) / 10]));
}

const [what, engine, root, ...rest] = process.argv.slice(2);
const mobile = rest.includes('--mobile');
const count = Number(rest.find((a) => !a.startsWith('--')));
if (what === 'start') await start(engine, root, count, mobile);
else if (what === 'ready') await ready(engine, root, count);
else if (what === 'profile') await game(engine, root, false, false, true);
else await game(engine, root, mobile, rest.includes('--turn'));
