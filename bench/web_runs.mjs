// The browser runs of bench/measure_web.py, in any engine the page's tests drive, each
// printed as one line of JSON:
//
//   node bench/web_runs.mjs start ENGINE PAGE RUNS  in one browser, RUNS loads of the page
//       (served with no caching): ready, F2 to the blank playfield shown, F2 to the first
//       tick's frame shown, in ms
//   node bench/web_runs.mjs game ENGINE ROOT  one whole game of the page in ROOT, in a
//       browser of its own, steered with held keys: the CPU seconds of all the browser's
//       processes from F2 to the box, the span, and the figures the page logs
import { readFileSync } from 'node:fs';
import { open } from '../tests/web/engines.mjs';
import { serve, sleep, waitUntil } from '../tests/web/harness.mjs';

const TICKS = Number(process.env.CLK_TCK ?? 100);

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

// Keeps what the page logs, for engines whose driver does not pass the console on.
const LOG_KEEPER = `
(() => {
  const kept = window.__torvimoLog = [];
  const log = console.log.bind(console);
  console.log = (...args) => { kept.push(args.join(" ")); log(...args); };
})();
`;

function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended meanwhile
    }
  }
  return total;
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

async function start(engine, root, runs) {
  const session = await open(engine);
  const server = await serve(root, WATCHER);
  try {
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

async function game(engine, root) {
  const session = await open(engine);
  const server = await serve(root, LOG_KEEPER);
  try {
    await session.goto(server.url + 'index.html');
    await sleep(500);
    let pids = new Set(session.pids());
    const before = cpuTicks(pids);
    const started = Date.now();
    await session.key('F2');
    await steer(session);
    const shown = await waitUntil(() => session.evaluate(
      "(() => { const box = document.getElementById('MessageDlg');" +
      ' return !!box && box.checkVisibility(); })()'), 60000, 20);
    if (!shown) throw new Error('no box after the game');
    const span = (Date.now() - started) / 1000;
    pids = new Set([...pids, ...session.pids()]);
    const cpu = (cpuTicks(pids) - before) / TICKS;
    const line = await waitUntil(async () => (await session.evaluate('window.__torvimoLog'))
      .find((l) => l.includes('game_seconds=')), 10000, 100);
    const figures = Object.fromEntries((line || '').split(/\s+/).filter((f) => f.includes('='))
      .map((f) => { const [k, v] = f.split('='); return [k, Number(v)]; }));
    console.log(JSON.stringify({ cpu, span, ...figures }));
  } finally {
    await session.close();
    await server.close();
  }
}

const [what, engine, root, runs] = process.argv.slice(2);
if (what === 'start') await start(engine, root, Number(runs));
else await game(engine, root);
