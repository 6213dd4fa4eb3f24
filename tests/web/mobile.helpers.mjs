// What the page's tests on phones and tablets share, beside harness.mjs's pixels, server and
// waits: Debian's chromium driven by puppeteer, a phone or tablet emulated over the DevTools
// protocol, real touches, and screenshots of the whole screen.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from './engines.mjs';
import { Image, rgb, until } from './harness.mjs';

export const BUILD = process.env.TORVIMO_BUILD_WEB ?? 'build-web';
export const LIME = rgb(0, 255, 0);
export const RED = rgb(255, 0, 0);
export const BLACK = rgb(0, 0, 0);

// Screens of phones and tablets, portrait and landscape, in CSS pixels.
export const VIEWPORTS = [[320, 568], [360, 640], [390, 844], [412, 915], [844, 390],
  [768, 1024], [1024, 768]];

// A browser whose pages take the size that emulate() gives them; closing it removes its
// profile.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'torvimo-mobile-'));
  const browser = await launchChromium(profile, { defaultViewport: null });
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

export async function ready(page, what = 'the page is ready') {
  await until(() => page.evaluate(() => document.documentElement.dataset.state === 'ready'),
    what);
}

export async function open(page, url) {
  await page.goto(url);
  await ready(page);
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

// A screenshot of the viewport in device pixels.
export async function shot(page) {
  const cdp = page.cdp ?? (page.cdp = await page.createCDPSession());
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
  return Image.fromPng(Buffer.from(data, 'base64'));
}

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
