// The page installable and playable offline: after one visit it plays with the server gone,
// a new build is taken whole once it is complete, a build the server gives half of is never
// taken, and the one-file page plays from file:// with no worker and no error.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { serve, until } from './harness.mjs';
import { BUILD, Fingers, ball, boxes, emulate, launch, open, ready } from './mobile.helpers.mjs';

const MAKE_PAGE = new URL('../../platform/web/page/make_page.py', import.meta.url).pathname;
let folder;
let browser;

before(() => {
  folder = mkdtempSync(join(tmpdir(), 'torvimo-offline-'));
});

after(() => {
  rmSync(folder, { recursive: true, force: true });
});

// The build's page, copied; with a name, a next build of it: its page, style, scripts and
// .wasm each changed, and its worker made anew, as the build makes it.
function build(name, from = join(BUILD, 'page')) {
  const out = join(folder, name);
  cpSync(from, out, { recursive: true });
  if (name !== 'a') {
    const text = readFileSync(join(out, 'index.html'), 'utf8');
    writeFileSync(join(out, 'index.html'),
      text.replace('<title>', `<meta name="build" content="${name}">\n<title>`));
    appendFileSync(join(out, 'torvimo.js'),
      `;document.documentElement.dataset.build=${JSON.stringify(name)};\n`);
    appendFileSync(join(out, 'page.css'), `/* ${name} */\n`);
    appendFileSync(join(out, 'pad.js'), `// ${name}\n`);
    // A custom section at the end of the .wasm, which its code does not see.
    const payload = Buffer.from(`\x05build${name}`);
    appendFileSync(join(out, 'torvimo.wasm'),
      Buffer.concat([Buffer.from([0, payload.length]), payload]));
    execFileSync('python3', [MAKE_PAGE, 'worker', out]);
  }
  return out;
}

const digest = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

// Which build each of the page's parts comes from, as the page has them: its page and its
// script by their marks, its .wasm by its digest as the page fetches it.
async function parts(page) {
  return page.evaluate(async () => {
    const wasm = await (await fetch('torvimo.wasm')).arrayBuffer();
    const hash = [...new Uint8Array(await crypto.subtle.digest('SHA-256', wasm))]
      .map((byte) => byte.toString(16).padStart(2, '0')).join('');
    return [document.querySelector('meta[name=build]')?.content ?? 'a',
      document.documentElement.dataset.build ?? 'a', hash];
  });
}

// The page as a phone's showing url; the answer is the DevTools session that touches go
// through.
async function phone(page, url) {
  const cdp = await emulate(page, 390, 844, 3);
  await open(page, url);
  return cdp;
}

async function controlled(page) {
  await until(() => page.evaluate(() => !!navigator.serviceWorker.controller),
    'the worker controls the page');
}

async function plays(page, cdp) {
  const { '.start': start } = await boxes(page, ['.start']);
  await new Fingers(cdp).tap((start[0] + start[2]) / 2, (start[1] + start[3]) / 2);
  await until(() => ball(page), 'the game draws its ball');
  await until(() => page.evaluate(() => document.getElementById('N03').textContent !== '30'),
    'the game clock runs');
}

test('installable, and after one visit it plays with the server gone', async () => {
  const server = await serve(build('a'));
  browser = await launch();
  try {
    const page = (await browser.pages())[0];
    // What the page's Content-Security-Policy refuses.
    await page.evaluateOnNewDocument(() => {
      window.refused = [];
      document.addEventListener('securitypolicyviolation',
        (event) => refused.push(`${event.effectiveDirective} ${event.blockedURI}`));
    });
    const cdp = await phone(page, server.url + 'index.html');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
    assert.deepEqual(manifest.icons.map((icon) => [icon.sizes, icon.purpose]),
      [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    await controlled(page);
    assert.deepEqual(await page.evaluate(() => refused), [],
      'the policy lets in the manifest and the worker');
    await server.close();
    await page.reload();
    await ready(page, 'the page is ready offline');
    await plays(page, cdp);
    assert.equal(await page.evaluate(() => document.getElementById('failure').hidden), true);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a new build is taken whole, once complete; half a build never', async () => {
  const a = build('a');
  const b = build('b');
  // The server half-way through changing builds: b's page and worker, a's .wasm.
  const half = build('half', b);
  cpSync(join(a, 'torvimo.wasm'), join(half, 'torvimo.wasm'));
  const server = await serve(a);
  browser = await launch();
  try {
    let page = (await browser.pages())[0];
    await phone(page, server.url + 'index.html');
    await controlled(page);
    assert.deepEqual(await parts(page), ['a', 'a', digest(join(a, 'torvimo.wasm'))]);

    // Half a build: its worker cannot fill its cache, and the page stays a's.
    server.root(half);
    const failed = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      const worker = registration.installing;
      if (worker && worker.state !== 'redundant')
        await new Promise((resolve) => worker.addEventListener('statechange', () => {
          if (worker.state === 'redundant' || worker.state === 'installed') resolve();
        }));
      return [!!registration.waiting, worker?.state];
    });
    assert.deepEqual(failed, [false, 'redundant'], 'half a build is not installed');
    await page.reload();
    await ready(page);
    assert.deepEqual(await parts(page), ['a', 'a', digest(join(a, 'torvimo.wasm'))]);

    // The whole next build: it installs while a's page is open, which stays a's, reloaded too.
    server.root(b);
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
    });
    await until(() => page.evaluate(async () =>
      !!(await navigator.serviceWorker.getRegistration()).waiting), 'b is installed');
    await page.reload();
    await ready(page);
    assert.deepEqual(await parts(page), ['a', 'a', digest(join(a, 'torvimo.wasm'))]);

    // Once no page of a is open, b is the page, all of it, offline too; a's cache is gone.
    await page.close();
    await server.close();
    page = await browser.newPage();
    const cdp = await phone(page, server.url + 'index.html');
    assert.deepEqual(await parts(page), ['b', 'b', digest(join(b, 'torvimo.wasm'))]);
    assert.equal((await page.evaluate(() => caches.keys())).length, 1, 'one cache, b\'s');
    await plays(page, cdp);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a worker the server does not give: the page plays on, with no error shown', async () => {
  const out = join(folder, 'no-worker');
  cpSync(join(BUILD, 'page'), out, { recursive: true });
  rmSync(join(out, 'sw.js'));
  const server = await serve(out);
  browser = await launch();
  try {
    const page = (await browser.pages())[0];
    const cdp = await phone(page, server.url + 'index.html');
    await until(() => page.evaluate(() => document.readyState === 'complete'), 'the page loads');
    await plays(page, cdp);
    assert.deepEqual(await page.evaluate(async () => [document.getElementById('failure').hidden,
      document.documentElement.dataset.state, !!await navigator.serviceWorker.getRegistration()]),
    [true, 'ready', false]);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('the one-file page plays from file:// with no worker and no error', async () => {
  browser = await launch();
  try {
    const page = (await browser.pages())[0];
    const errors = [];
    // Not the warning of the test's own reading of the canvas.
    page.on('console', (message) => {
      if (['error', 'warn'].includes(message.type()) && !/willReadFrequently/.test(message.text()))
        errors.push(message.text());
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    const cdp = await phone(page, 'file://' + resolve(BUILD, 'file', 'index.html'));
    await plays(page, cdp);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('failure').hidden,
      !!navigator.serviceWorker?.controller]), [true, false]);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
