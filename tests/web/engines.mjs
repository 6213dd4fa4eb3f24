// The three engines behind one interface for the page's tests and figures: Debian's chromium
// and firefox-esr through puppeteer-core (the DevTools protocol and WebDriver BiDi), and
// WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver over HTTP), under an Xvfb
// of its own. Each session is a browser with a fresh profile, or a context of a browser the
// process shares, showing one page in a 640 x 480 view; closing it ends every process it
// started.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { Image, sleep, waitUntil } from './harness.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export const CHROMIUM = '/usr/lib/chromium/chromium';
export const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const XVFB = '/usr/bin/Xvfb';

// The view the page is made for: menu bar and playfield fit in it.
export const VIEW = { width: 640, height: 480 };

// Flags for a chromium that talks to nothing but the page under test; as root it runs
// without its sandbox.
export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A headless chromium with the profile in userDataDir; options go to puppeteer as they are,
// but for args, which come after the flags above.
export function launchChromium(userDataDir, { args = [], ...options } = {}) {
  return puppeteer.launch({
    headless: true, browser: 'chrome', executablePath: CHROMIUM, pipe: true, userDataDir,
    protocolTimeout: 120000, ...options, args: [...CHROMIUM_FLAGS, ...args],
  });
}

// What one engine cannot do, by the test's name for it, and why: the tests that need it say
// so and skip, and docs/web-engines.md lists them.
export const CANNOT = {
  webkit: {
    scale: 'WebKitWebDriver has no device-scale emulation; the X display is at scale 1',
    'a tab over it': 'MiniBrowser opens a new tab beside the page without hiding it',
    'no WebAssembly': 'neither WebKitWebDriver nor MiniBrowser has a switch that takes' +
      ' WebAssembly away (JavaScriptCore\'s JSC_useWebAssembly=false leaves it in place)',
  },
};

export function cannot(engine, what) {
  return CANNOT[engine]?.[what] ?? false;
}

// WebDriver's code points for the keys the tests press, by DOM key name.
const WEBDRIVER_KEYS = {
  F2: '\uE032', F10: '\uE03A', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Enter: '\uE007', Escape: '\uE00C', Alt: '\uE00A', Control: '\uE009',
  Shift: '\uE008',
};

// The pids of a process and of every process below it, from /proc.
export function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    found.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return found;
}

// What a session has in common: keys by their DOM names, held as a keyboard holds them.
class Session {
  constructor(engine) {
    this.engine = engine;
    this.lines = [];
  }

  async key(combo) {
    const [name, ...held] = combo.split('+').reverse();
    for (const modifier of held.reverse()) await this.down(modifier);
    await this.down(name);
    await this.up(name);
    for (const modifier of held.reverse()) await this.up(modifier);
  }

  // Holds keys for ms, each going down, repeating itself after repeatAfter ms while held
  // (never, with null), and coming up.
  async hold(names, ms, repeatAfter = 500, repeatEvery = 33) {
    names = [names].flat();
    for (const name of names) await this.down(name);
    const start = Date.now();
    let nextRepeat = start + (repeatAfter === null ? ms : repeatAfter);
    while (Date.now() < start + ms) {
      if (Date.now() >= nextRepeat) {
        for (const name of names) await this.down(name);
        nextRepeat += repeatEvery;
      }
      await sleep(Math.min(5, Math.max(0, start + ms - Date.now())));
    }
    for (const name of names) await this.up(name);
  }

  async rect(selector) {
    return this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()`);
  }

  async state() {
    return this.evaluate('document.documentElement.dataset.state');
  }

  // Waits for the page's state; once ready, until the browser has shown a frame of it, as
  // a screenshot may show the view of before.
  async waitState(state, timeout = 60000) {
    if (!await waitUntil(async () => await this.state() === state, timeout))
      throw new Error(`the page never became ${state} (it is ${await this.state()});` +
        ` console: ${this.console().join(' | ')}`);
    await this.evaluate('new Promise(shown => requestAnimationFrame(() => requestAnimationFrame(shown)))');
  }

  console() {
    return this.lines;
  }

  // The processes whose CPU time the page costs.
  pids() {
    return this.roots().flatMap(processTree);
  }
}

// A puppeteer browser of the engine with its profile in a new folder.
async function launchPuppeteer(engine, noWasm) {
  const profile = mkdtempSync(join(tmpdir(), `torvimo-${engine}-`));
  try {
    const browser = engine === 'chromium'
      ? await launchChromium(profile, { args: noWasm ? ['--js-flags=--jitless'] : [] })
      : await puppeteer.launch({
        headless: true, userDataDir: profile, protocolTimeout: 120000,
        browser: 'firefox', executablePath: FIREFOX,
        extraPrefsFirefox: noWasm ? { 'javascript.options.wasm': false } : {},
      });
    return { browser, profile };
  } catch (error) {
    removeProfile(profile);
    throw error;
  }
}

// A process Firefox leaves behind may still write to the profile for a moment (its
// datareporting folder): the removal tries again, 0.1 s longer after each try, while a folder
// fills under it.
function removeProfile(profile) {
  rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// The browsers this process shares between its sessions, by engine and launch: a test that
// opens many sessions starts its browser once (Firefox's start takes some 5 s of processor
// time), and each session is a browser context of its own, which shares no storage, cache or
// service worker with another. closeShared ends them.
const shared = new Map();

export async function closeShared() {
  const launched = [...shared.values()];
  shared.clear();
  for (const launch of launched) {
    const { browser, profile } = await launch.catch(() => ({}));
    try {
      await browser?.close();
    } finally {
      if (profile) removeProfile(profile);
    }
  }
}

class PuppeteerSession extends Session {
  static async open(engine, { scale = 1, noWasm = false, share = false } = {}) {
    const session = new PuppeteerSession(engine);
    if (share) {
      const key = `${engine} ${noWasm}`;
      if (!shared.has(key)) shared.set(key, launchPuppeteer(engine, noWasm));
      session.browser = (await shared.get(key)).browser;
    } else {
      Object.assign(session, await launchPuppeteer(engine, noWasm));
    }
    try {
      if (share) {
        session.context = await session.browser.createBrowserContext();
        session.page = await session.context.newPage();
      } else {
        session.page = (await session.browser.pages())[0] ?? await session.browser.newPage();
      }
      session.page.on('console', (message) => session.lines.push(message.text()));
      session.page.on('pageerror', (error) => session.lines.push(String(error)));
      await session.page.setViewport({ ...VIEW, deviceScaleFactor: scale });
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  async goto(url, { ready = true, timeout = 60000 } = {}) {
    await this.page.goto(url, { waitUntil: 'load', timeout });
    if (ready) await this.waitState('ready', timeout);
  }

  async evaluate(expression) {
    return this.page.evaluate(expression);
  }

  async shot([x, y, width, height]) {
    return Image.fromPng(await this.page.screenshot({
      type: 'png', clip: { x, y, width, height }, captureBeyondViewport: false,
    }));
  }

  async down(name) {
    await this.page.keyboard.down(name);
  }

  async up(name) {
    await this.page.keyboard.up(name);
  }

  async click(x, y) {
    await this.page.mouse.click(x, y);
  }

  // Hides the page as the test names it; the answer shows it again.
  async hide(how) {
    if (how === 'a tab over it') {
      const other = await this.page.browserContext().newPage();
      return async () => {
        await this.page.bringToFront();
        await other.close();
      };
    }
    const window = await this.page.windowId();
    await this.browser.setWindowBounds(window, { windowState: 'minimized' });
    return () => this.browser.setWindowBounds(window, { windowState: 'normal' });
  }

  roots() {
    return [this.browser.process().pid];
  }

  async close() {
    if (this.context) {
      await this.context.close();
      return;
    }
    try {
      await this.browser?.close();
    } finally {
      if (this.profile) removeProfile(this.profile);
    }
  }
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The process groups started here that are still running: a test ended by its time limit
// ends them too on its way out, as it does the browsers puppeteer started.
const running = new Set();
process.on('exit', () => {
  for (const child of running) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // gone meanwhile
    }
  }
});
for (const [signal, number] of [['SIGTERM', 15], ['SIGINT', 2]])
  process.once(signal, () => process.exit(128 + number));

// A process whose stderr is kept for the reports of what went wrong.
function start(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  running.add(child);
  child.once('exit', () => running.delete(child));
  child.log = '';
  child.stderr?.on('data', (chunk) => { child.log = (child.log + chunk).slice(-4000); });
  return child;
}

async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  try {
    // The whole group: what the process started goes with it.
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  if (!await Promise.race([ended.then(() => true), sleep(5000)])) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // gone meanwhile
    }
    await ended;
  }
}

class WebDriverError extends Error {}

class WebKitSession extends Session {
  static async open(engine, { scale = 1, noWasm = false } = {}) {
    if (scale !== 1) throw new Error(CANNOT.webkit.scale);
    const session = new WebKitSession(engine);
    try {
      // An X display of its own, whose number Xvfb picks and writes to fd 3.
      session.xvfb = start(XVFB, ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten',
        'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
      const display = await new Promise((resolve, reject) => {
        let text = '';
        session.xvfb.stdio[3].on('data', (chunk) => {
          text += chunk;
          if (text.includes('\n')) resolve(text.trim());
        });
        session.xvfb.once('exit', () => reject(new Error(`Xvfb ended: ${session.xvfb.log}`)));
      });
      const port = await freePort();
      if (noWasm) throw new Error(CANNOT.webkit['no WebAssembly']);
      const env = { ...process.env, DISPLAY: `:${display}` };
      session.driver = start(WEBKIT_DRIVER, [`--port=${port}`], {
        env, stdio: ['ignore', 'ignore', 'pipe'],
      });
      session.base = `http://127.0.0.1:${port}`;
      const up = await waitUntil(() => fetch(`${session.base}/status`).then((r) => r.ok, () => false),
        30000, 50);
      if (!up) throw new Error(`WebKitWebDriver did not answer: ${session.driver.log}`);
      const created = await session.call('POST', '/session', {
        capabilities: { alwaysMatch: {
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        } },
      });
      session.base += `/session/${created.sessionId}`;
      await session.fitView();
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  async call(method, path, body) {
    const response = await fetch(this.base + path, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120000),
    });
    const answer = await response.json();
    if (!response.ok)
      throw new WebDriverError(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  // The window made as large as a 640 x 480 view and the browser's own bar over it.
  async fitView() {
    let inner = null;
    for (let tries = 0; tries < 3; tries++) {
      const window = await this.call('GET', '/window/rect');
      inner = await this.evaluate('[innerWidth, innerHeight]');
      if (inner[0] === VIEW.width && inner[1] === VIEW.height) return;
      await this.call('POST', '/window/rect', {
        width: window.width + VIEW.width - inner[0], height: window.height + VIEW.height - inner[1],
      });
    }
    throw new Error(`the view stays ${inner}`);
  }

  async goto(url, { ready = true, timeout = 60000 } = {}) {
    await this.call('POST', '/url', { url });
    if (ready) await this.waitState('ready', timeout);
  }

  async evaluate(expression) {
    return this.call('POST', '/execute/sync', { script: `return (${expression});`, args: [] });
  }

  // The canvas of a running game shows black in an element screenshot: the area comes from
  // a screenshot of the view.
  async shot([x, y, width, height]) {
    const view = Image.fromPng(Buffer.from(await this.call('GET', '/screenshot'), 'base64'));
    return view.crop(Math.round(x), Math.round(y), Math.round(width), Math.round(height));
  }

  async keys(actions) {
    await this.call('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions }],
    });
  }

  async down(name) {
    await this.keys([{ type: 'keyDown', value: WEBDRIVER_KEYS[name] ?? name }]);
  }

  async up(name) {
    await this.keys([{ type: 'keyUp', value: WEBDRIVER_KEYS[name] ?? name }]);
  }

  async click(x, y) {
    await this.call('POST', '/actions', { actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    }] });
  }

  async hide(how) {
    if (how !== 'the window minimised') throw new Error(CANNOT.webkit[how]);
    const window = await this.call('GET', '/window/rect');
    await this.call('POST', '/window/minimize', {});
    return () => this.call('POST', '/window/rect', { width: window.width, height: window.height });
  }

  // The driver, the MiniBrowser and its web processes below it, and the X server that shows
  // what they draw.
  roots() {
    return [this.driver.pid, this.xvfb.pid];
  }

  async close() {
    try {
      if (this.base?.includes('/session/'))
        await this.call('DELETE', '').catch(() => {});
    } finally {
      await stop(this.driver);
      await stop(this.xvfb);
    }
  }
}

// A browser of the engine showing about:blank in the page's view. scale: the device scale;
// noWasm: WebAssembly switched off; share: a context of the browser this process shares
// (Chromium and Firefox; WebKit's sessions are each a browser of their own).
export async function open(engine, options = {}) {
  if (engine === 'webkit') return WebKitSession.open(engine, options);
  if (engine === 'chromium' || engine === 'firefox') return PuppeteerSession.open(engine, options);
  throw new Error(`no engine ${engine}`);
}
