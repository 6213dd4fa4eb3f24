// What the page's tests on phones and tablets share: Debian's chromium driven by puppeteer,
// a phone or tablet emulated over the DevTools protocol, real touches, screenshots read as
// pixels, and a server of the build's page on 127.0.0.1 that can stop and change its files.
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const BUILD = process.env.TORVIMO_BUILD_WEB ?? 'build-web';
export const LIME = [0, 255, 0];
export const RED = [255, 0, 0];
export const BLACK = [0, 0, 0];

// Screens of phones and tablets, portrait and landscape, in CSS pixels.
export const VIEWPORTS = [[320, 568], [360, 640], [390, 844], [412, 915], [844, 390],
  [768, 1024], [1024, 768]];

export async function until(predicate, what, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${seconds} s`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json' };

// The files of a folder on 127.0.0.1; root() changes the folder, close() stops the server and
// every connection to it, listen() starts it again on the same port.
export async function serve(folder) {
  let root = folder;
  let port = 0;
  const sockets = new Set();
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) ||
      'index.html';
    const path = join(root, name);
    if (name.includes('..') || !statSync(path, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(name)] ?? 'application/octet-stream' });
    response.end(readFileSync(path));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  const listen = () => new Promise((resolve) => server.listen(port, '127.0.0.1', () => {
    port = server.address().port;
    resolve();
  }));
  await listen();
  return {
    url: () => `http://127.0.0.1:${port}/`,
    root: (folder) => { root = folder; },
    listen,
    close: () => new Promise((resolve) => {
      server.close(() => resolve());
      for (const socket of sockets) socket.destroy();
    })
  };
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'torvimo-mobile-'));
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-default-browser-check', '--hide-scrollbars'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', pipe: true, headless: true, userDataDir: profile,
    args, defaultViewport: null, protocolTimeout: 120000
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A phone or tablet of width x height CSS pixels at that device ratio, with a touch screen.
export async function emulate(page, width, height, ratio, mobile = true) {
  const cdp = page.cdp ?? (page.cdp = await page.createCDPSession());
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width, height, deviceScaleFactor: ratio, mobile,
    screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 }
      : { type: 'portraitPrimary', angle: 0 }
  });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: mobile, maxTouchPoints: 5 });
  return cdp;
}

export async function open(page, url) {
  await page.goto(url);
  await until(() => page.evaluate(() => document.documentElement.dataset.state === 'ready'),
    'the page is ready');
}

// Fingers on the screen, by their identifiers: down, move and up send the touch events that
// a touch screen sends, each listing every finger on the screen but in touchEnd, which lists
// the fingers lifted.
export class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.points = new Map();
  }

  send(type, touchPoints) {
    return this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  list() {
    return [...this.points].map(([id, [x, y]]) => ({ x, y, id }));
  }

  async down(id, x, y) {
    this.points.set(id, [x, y]);
    await this.send('touchStart', this.list());
  }

  async move(id, x, y) {
    this.points.set(id, [x, y]);
    await this.send('touchMove', this.list());
  }

  async up(id) {
    const [x, y] = this.points.get(id);
    this.points.delete(id);
    await this.send('touchEnd', [{ x, y, id }]);
  }

  // The browser takes every finger off the screen.
  async cancel() {
    this.points.clear();
    await this.send('touchCancel', []);
  }

  async tap(x, y, id = 9) {
    await this.down(id, x, y);
    await this.up(id);
  }
}

// A screenshot of the viewport in device pixels, as RGBA.
export async function shot(page) {
  const cdp = page.cdp ?? (page.cdp = await page.createCDPSession());
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
  const png = Buffer.from(data, 'base64');
  return decodePng(png);
}

// The pixels of a PNG as chromium writes them: 8-bit RGB or RGBA, not interlaced.
export function decodePng(png) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('an unexpected PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  const previous = Buffer.alloc(stride);
  const row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(row, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + predicted) & 255;
    }
    row.copy(previous);
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) pixels[(y * width + x) * 4 + k] = row[x * channels + k];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
  }
  return new Image(width, height, pixels);
}

export class Image {
  constructor(width, height, pixels) {
    Object.assign(this, { width, height, pixels });
  }

  pixel(x, y) {
    const i = (y * this.width + x) * 4;
    return [this.pixels[i], this.pixels[i + 1], this.pixels[i + 2]];
  }

  // The box (left, top, right, bottom, exclusive) of the pixels where test holds, or null.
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

  // The colours of an area, as "r,g,b" strings.
  colors(area) {
    const found = new Set();
    for (let y = area[1]; y < area[3]; y++)
      for (let x = area[0]; x < area[2]; x++) found.add(this.pixel(x, y).join());
    return found;
  }
}

export const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The page's elements as the page lays them out: their boxes in CSS pixels.
export async function boxes(page, selectors) {
  return page.evaluate((selectors) => Object.fromEntries(selectors.map((selector) => {
    const element = document.querySelector(selector);
    const r = element?.getBoundingClientRect();
    return [selector, r && r.width ? [r.left, r.top, r.right, r.bottom] : null];
  })), selectors);
}

// Lime columns and rows of the playfield, in its own pixels, from the canvas itself.
export async function ball(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('Image1');
    const context = canvas.getContext('2d');
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let [left, top] = [Infinity, Infinity];
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0 && data[i + 1] === 255 && data[i + 2] === 0) {
        const p = i / 4;
        left = Math.min(left, p % canvas.width);
        top = Math.min(top, Math.floor(p / canvas.width));
      }
    }
    return left === Infinity ? null : [left, top];
  });
}
