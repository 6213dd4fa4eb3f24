// The page on phones and tablets of every usual shape, portrait and landscape, at device
// ratios 2 and 3: the whole menu bar, the whole playfield and the pad on the screen at once,
// with no scrolling and no zoom, read from screenshots; the playfield crisp. And the desktop
// page with a mouse as it was, pixel for pixel.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import { rgb, serve, until } from './harness.mjs';
import { BLACK, BUILD, Fingers, LIME, RED, VIEWPORTS, boxes, emulate, launch, open, shot }
  from './mobile.helpers.mjs';

const ENTRIES = ['#New1', '#N1', '#N01', '#HiScore1', '#N02', '#K1', '#N03'];
const GAME = [BLACK, LIME, RED];
const [WHITE, BORDER] = [rgb(255, 255, 255), rgb(112, 112, 112)];
// Whether a colour is dark enough to be text.
const isText = (c) => (c >> 16) + ((c >> 8) & 255) + (c & 255) < 400;

let browser;
let server;

before(async () => {
  server = await serve(join(BUILD, 'page'));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A CSS box in device pixels of a screenshot, to whole pixels inward; the browser lays boxes
// out in 64ths of a CSS pixel.
const device = (box, ratio) => [Math.ceil(box[0] * ratio - 0.05), Math.ceil(box[1] * ratio - 0.05),
  Math.floor(box[2] * ratio + 0.05), Math.floor(box[3] * ratio + 0.05)];

for (const ratio of [2, 3]) {
  test(`every screen at ratio ${ratio} shows the menu bar, the playfield and the pad whole`,
    async () => {
      const page = await browser.newPage();
      try {
        for (const [width, height] of VIEWPORTS) {
          const where = `${width} x ${height} at ${ratio}`;
          const cdp = await emulate(page, width, height, ratio);
          await open(page, server.url + 'index.html');
          // A game, by a tap on the thumb's Start, so that the playfield shows its colours.
          const { '.start': start } = await boxes(page, ['.start']);
          assert.ok(start, `${where}: Start shows`);
          await new Fingers(cdp).tap((start[0] + start[2]) / 2, (start[1] + start[3]) / 2);
          await until(() => page.evaluate(() =>
            document.getElementById('New1').getAttribute('aria-disabled') === 'true'),
          `${where}: the game starts`);
          const found = await boxes(page, ['#Image1', '.pad', '.start', '.menubar', ...ENTRIES]);
          const view = await page.evaluate(() => ({
            scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
            scale: visualViewport.scale,
            // Each entry: its text whole, its font size, and whether it is what a finger
            // there touches.
            entries: [...document.querySelectorAll('.menuitem')].map((entry) => {
              const r = entry.getBoundingClientRect();
              return [entry.scrollWidth <= entry.clientWidth,
                parseFloat(getComputedStyle(entry).fontSize),
                document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === entry];
            }),
            pad: [['.pad', 0.5], ['.start', 0.5]].map(([selector]) => {
              const r = document.querySelector(selector).getBoundingClientRect();
              return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
                ?.closest(selector) !== null;
            })
          }));
          assert.deepEqual(view.scroll, [width, height], `${where}: nothing to scroll`);
          assert.equal(view.scale, 1, `${where}: no zoom`);
          assert.deepEqual(view.entries, ENTRIES.map(() => [true, 12, true]),
            `${where}: seven entries, whole, of 12-pixel text, none covered`);
          assert.deepEqual(view.pad, [true, true], `${where}: the pad and Start are uncovered`);
          for (const name of ['#Image1', '.pad', '.start', ...ENTRIES]) {
            const [left, top, right, bottom] = found[name];
            assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height,
              `${where}: ${name} ${found[name]} on the screen`);
          }
          const pad = found['.pad'];
          assert.ok(pad[2] - pad[0] >= 132 && pad[3] - pad[1] >= 132,
            `${where}: each of the pad's three cells across is 44 pixels at least`);
          assert.ok(found['.start'][2] - found['.start'][0] >= 44 &&
            found['.start'][3] - found['.start'][1] >= 44, `${where}: Start is 44 pixels at least`);

          // What the screen shows: the playfield's box holds the game's colours alone, on whole
          // device pixels, with the ball in it; the pad and every entry are drawn.
          const image = await shot(page);
          assert.deepEqual([image.width, image.height], [width * ratio, height * ratio]);
          const field = found['#Image1'];
          const area = device(field, ratio);
          const off = area.map((v, i) => Math.abs(v / ratio - field[i]) <= 1 / 64);
          assert.deepEqual(off,
            [true, true, true, true], `${where}: the playfield lies on whole device pixels`);
          const colors = image.colors(area);
          assert.deepEqual([...colors].filter((c) => !GAME.includes(c)), [],
            `${where}: the playfield shows the game's colours alone, unblended and uncovered`);
          const lime = image.box((c) => c === LIME, area);
          assert.ok(lime, `${where}: the ball shows`);
          // The ball is 16 playfield pixels across: as many device pixels, give or take one,
          // as the scale makes them.
          const scale = (area[2] - area[0]) / 400;
          for (const extent of [lime[2] - lime[0], lime[3] - lime[1]])
            assert.ok(Math.abs(extent - 16 * scale) <= 1,
              `${where}: the ball is ${extent} device pixels across at a scale of ${scale}`);
          assert.ok(scale * 400 >= Math.min(width * ratio, (height * ratio) * 1.6) * 0.5,
            `${where}: the playfield is large`);
          const border = image.box((c) => c === BORDER, device(pad, ratio));
          assert.ok(border && border[2] - border[0] >= (pad[2] - pad[0]) * ratio - 2,
            `${where}: the pad is drawn whole`);
          for (const name of ENTRIES) {
            const dark = image.box(isText, device(found[name], ratio));
            assert.ok(dark, `${where}: ${name}'s text is drawn`);
          }
        }
      } finally {
        await page.close();
      }
    });
}

test('a desktop with a mouse shows the page as it was, and no pad', async () => {
  const page = await browser.newPage();
  try {
    await emulate(page, 640, 480, 1, false);
    await open(page, server.url + 'index.html');
    const found = await boxes(page, ['.form', '.menubar', '#Image1', '.pad', '.start']);
    assert.deepEqual(found, {
      '.form': [0, 0, 400, 270], '.menubar': [0, 0, 400, 20], '#Image1': [0, 20, 400, 270],
      '.pad': null, '.start': null
    });
    assert.equal(await page.evaluate(() => 'touch' in document.documentElement.dataset), false);
    // Pixel for pixel the page without the touch pad's script.
    const image = await shot(page);
    const bare = await browser.newPage();
    await emulate(bare, 640, 480, 1, false);
    await bare.setRequestInterception(true);
    bare.on('request', (request) => request.url().endsWith('/pad.js')
      ? request.respond({ status: 200, contentType: 'text/javascript', body: '' })
      : request.continue());
    await open(bare, server.url + 'index.html');
    const expected = await shot(bare);
    await bare.close();
    assert.ok(image.same(expected), 'the same pixels as without the pad');
    // Everything right of and below the window is the page's plain white.
    assert.equal(image.box((c) => c !== WHITE, [400, 0, 640, 480]), null);
    assert.equal(image.box((c) => c !== WHITE, [0, 270, 640, 480]), null);
  } finally {
    await page.close();
  }
});
