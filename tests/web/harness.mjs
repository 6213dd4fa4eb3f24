// What every engine's tests share: screenshots as pixels, the page served on 127.0.0.1, and
// bounded waits.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { inflateSync } from 'node:zlib';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The predicate's first true value within timeout milliseconds, else its last value.
export async function waitUntil(predicate, timeout, interval = 20) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await predicate();
    if (value || Date.now() > end) return value;
    await sleep(interval);
  }
}

// The predicate's first true value within timeout milliseconds, else an error naming what
// was awaited.
export async function until(predicate, what, timeout = 30000) {
  const value = await waitUntil(predicate, timeout);
  if (!value) throw new Error(`${what}: not within ${timeout / 1000} s`);
  return value;
}

// A colour as one number, 0xRRGGBB.
export const rgb = (r, g, b) => (r << 16) | (g << 8) | b;

// The rows of a PNG without its filters: 8-bit grey, RGB or RGBA, not interlaced, which is
// what every engine's screenshots are.
function decodePng(png) {
  const data = Buffer.from(png);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, color, , , interlace] = body.subarray(8, 13);
      channels = { 0: 1, 2: 3, 6: 4 }[color];
      if (depth !== 8 || !channels || interlace)
        throw new Error(`PNG of depth ${depth}, colour type ${color}, interlace ${interlace}`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[row + x - channels] : 0;
      const b = y > 0 ? out[row - stride + x] : 0;
      const c = x >= channels && y > 0 ? out[row - stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[row + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, channels, pixels: out };
}

// A screenshot, or a part of one, as colours.
export class Image {
  constructor(width, height, colors) {
    this.width = width;
    this.height = height;
    this.data = colors;
  }

  static fromPng(png) {
    const { width, height, channels, pixels } = decodePng(png);
    const colors = new Uint32Array(width * height);
    for (let i = 0; i < colors.length; i++) {
      const p = i * channels;
      colors[i] = channels === 1 ? rgb(pixels[p], pixels[p], pixels[p])
        : rgb(pixels[p], pixels[p + 1], pixels[p + 2]);
    }
    return new Image(width, height, colors);
  }

  crop(left, top, width, height) {
    const colors = new Uint32Array(width * height);
    for (let y = 0; y < height; y++)
      colors.set(this.data.subarray((top + y) * this.width + left,
        (top + y) * this.width + left + width), y * width);
    return new Image(width, height, colors);
  }

  pixel(x, y) {
    return this.data[y * this.width + x];
  }

  // The box (left, top, right, bottom, exclusive) of the pixels of an area whose colour
  // passes test, or null.
  box(test, area = [0, 0, this.width, this.height]) {
    let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
    for (let y = area[1]; y < area[3]; y++) {
      for (let x = area[0]; x < area[2]; x++) {
        if (!test(this.pixel(x, y))) continue;
        left = Math.min(left, x);
        right = Math.max(right, x + 1);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y + 1);
      }
    }
    return right < 0 ? null : [left, top, right, bottom];
  }

  // The colours of an area (left, top, right, bottom, exclusive), of all of it by default.
  colors(area = null) {
    if (area === null) return new Set(this.data);
    const found = new Set();
    for (let y = area[1]; y < area[3]; y++)
      for (let x = area[0]; x < area[2]; x++) found.add(this.pixel(x, y));
    return found;
  }

  count(color) {
    let n = 0;
    for (const c of this.data) if (c === color) n++;
    return n;
  }

  // The rows of an area as strings: "#" where the colour is, "." elsewhere.
  mask(color, left, top, width, height) {
    const rows = [];
    for (let y = top; y < top + height; y++) {
      let row = '';
      for (let x = left; x < left + width; x++) row += this.pixel(x, y) === color ? '#' : '.';
      rows.push(row);
    }
    return rows;
  }

  columns(color) {
    const found = new Set();
    this.data.forEach((c, i) => { if (c === color) found.add(i % this.width); });
    return [...found].sort((a, b) => a - b);
  }

  rows(color) {
    const found = new Set();
    this.data.forEach((c, i) => { if (c === color) found.add(Math.floor(i / this.width)); });
    return [...found].sort((a, b) => a - b);
  }

  same(other) {
    return this.width === other.width && this.height === other.height &&
      this.data.every((c, i) => c === other.data[i]);
  }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// The name under which a served page finds the script a test puts in before the page's own.
export const INIT_SCRIPT = 'torvimo-test-init.js';

// The files of a folder served on 127.0.0.1 on a free port, never to be cached; root()
// serves another folder from then on, close() ends every connection. With init, index.html
// carries that script as its first, so that it runs before anything of the page: the same
// way into every engine, as WebDriver has no script of its own before a page loads. With
// report, what a page posts to /report goes to it as text.
export async function serve(root, init = null, report = null) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (report !== null && request.method === 'POST' && path === '/report') {
      let body = '';
      request.setEncoding('utf8');
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        response.writeHead(204);
        response.end();
        report(body);
      });
      return;
    }
    try {
      if (init !== null && path === `/${INIT_SCRIPT}`) {
        response.writeHead(200, { 'content-type': TYPES['.js'], 'cache-control': 'no-store' });
        response.end(init);
        return;
      }
      const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
      if (!file.startsWith(root)) throw new Error('outside');
      let body = await readFile(file);
      if (init !== null && file.endsWith('index.html'))
        body = body.toString().replace('<head>', `<head>\n<script src="${INIT_SCRIPT}"></script>`);
      response.writeHead(200, {
        'content-type': TYPES[extname(file)] || 'application/octet-stream',
        'cache-control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref();
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    root: (folder) => { root = folder; },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// Keeps what the page logs in window.__torvimoLog, the same way in every engine, as W3C
// WebDriver passes no console on; the tests and the benchmarks' runs (bench/web_runs.mjs) read
// it there.
export const LOG_KEEPER = `
(() => {
  const kept = window.__torvimoLog = [];
  const log = console.log.bind(console);
  console.log = (...args) => { kept.push(args.join(" ")); log(...args); };
})();
`;

// The line the measuring page (support/measured_main.cpp) logs at the end of a game, once the
// page has logged it: its figures by name, as numbers.
export async function measuredFigures(evaluate) {
  const line = await waitUntil(async () => (await evaluate('window.__torvimoLog'))
    .find((l) => l.includes('game_seconds=')), 10000, 100);
  assert.ok(line, 'the measuring page logged its figures');
  console.error(`the game's own figures: ${line}`);
  return Object.fromEntries(line.trim().split(/\s+/).map((field) => field.split('='))
    .map(([name, value]) => [name, Number(value)]));
}

// A game's length in seconds of the real clock that the page was shown for: 30. The timers
// are never early, so no game ends before 29.9 s; a loaded machine may wake the page late for
// the last tick (30.3 s at the most in runs beside other builds on the 2-core machine).
export function assertThirtySeconds(seconds, what) {
  assert.ok(seconds >= 29.9 && seconds <= 30.5, `the game lasted ${seconds} s ${what}`);
}

// A whole game by the measuring page's figures: 30 s from Start to the result, and a frame
// tick for each 30 ms of it, on a fixed grid (grid points the page could not run at fold into
// one tick, which a loaded machine makes happen a few times a game: 990 ticks at the least in
// runs beside other builds). seen: the seconds from just before the key or tap that started
// the game to the result box seen by the test, which adds the start's delivery and the box's
// showing: the box within a second of the game's end.
export function assertWholeGame(figures, seen) {
  assertThirtySeconds(figures.game_seconds, 'by its own clock');
  assert.ok(figures.frame_ticks >= 985 && figures.frame_ticks <= 1001,
    `${figures.frame_ticks} frame ticks`);
  assert.ok(seen >= figures.game_seconds && seen <= 31,
    `the result box showed ${seen} s after the start`);
}
