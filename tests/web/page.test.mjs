// The game's page in a real browser, driven with real key and mouse events and checked by
// screenshots of what it shows: one set of cases for every engine. Run with node's test
// runner, the engine and the web build's folder in the environment:
//
//   TORVIMO_ENGINE=firefox TORVIMO_BUILD_WEB=build-web node --test-name-pattern=MenuBar \
//       tests/web/page.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, describe, it } from 'node:test';
import { cannot, closeShared, open } from './engines.mjs';
import { LOG_KEEPER, assertThirtySeconds, assertWholeGame, measuredFigures, rgb, serve, sleep,
  waitUntil } from './harness.mjs';

const ENGINE = process.env.TORVIMO_ENGINE ?? 'chromium';
const BUILD = resolve(process.env.TORVIMO_BUILD_WEB ?? 'build-web');
const PAGE = join(BUILD, 'page');
// The page of the game whose clock runs fast (tests/fast_clock_main.cpp: each of the 30 seconds
// lasts 200 ms), for the cases that wait for a game's end but are not about time.
const FAST = join(BUILD, 'fast');
// The page of the game with a tick counter (support/measured_main.cpp), which logs the game's
// own length and ticks: the cases about time.
const MEASURED = join(BUILD, 'measured');
// A game on the fast page ends within this, with room for a loaded machine.
const FAST_GAME_MS = 20000;

const LIME = rgb(0, 255, 0);
const RED = rgb(255, 0, 0);
const BLACK = rgb(0, 0, 0);
const GAME_COLORS = new Set([BLACK, LIME, RED]);
const FIELD_W = 400, FIELD_H = 250;

after(closeShared);

// The ball as the desktop programs draw it: a disc 16 pixels across, 208 pixels in all.
const DISC = [
  '.....######.....',
  '...##########...',
  '..############..',
  '.##############.',
  '.##############.',
  '################',
  '################',
  '################',
  '################',
  '################',
  '################',
  '.##############.',
  '.##############.',
  '..############..',
  '...##########...',
  '.....######.....',
];

const ENTRIES = [['New1', 'Start(F2)'], ['N1', '    Score:'], ['N01', '0'],
  ['HiScore1', '    HiScore:'], ['N02', '0'], ['K1', '   残り時間:'], ['N03', '30']];

const subset = (a, b) => [...a].every((x) => b.has(x));
const hex = (colors) => [...colors].map((c) => c.toString(16).padStart(6, '0')).join(' ');

// The page in a browser context of its own at a device scale, from a folder of the web build (served
// on 127.0.0.1; the page players get by default) or from url; init: a script the page runs
// before its own.
export class Game {
  static async open({ scale = 1, root = PAGE, url = null, init = null } = {}) {
    const game = new Game();
    game.scale = scale;
    game.session = await open(ENGINE, { scale, share: true });
    try {
      if (url === null) {
        game.server = await serve(root, init);
        url = game.server.url + 'index.html';
      }
      await game.session.goto(url);
      game.field = await game.session.rect('#Image1');
    } catch (error) {
      await game.close();
      throw error;
    }
    return game;
  }

  async close() {
    await this.session.close();
    await this.server?.close();
  }

  // What the page shows.

  // The playfield as it shows on the screen, in device pixels.
  shot() {
    return this.session.shot(this.field);
  }

  // The playfield once a game's frame shows: a ball on it and nothing but the game's
  // colours; else the last shot taken within timeout.
  async firstFrame(timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
      const shot = await this.shot();
      const colors = shot.colors();
      if ((colors.has(LIME) && subset(colors, GAME_COLORS)) || Date.now() > end) return shot;
    }
  }

  // Columns and rows of the playfield, in its own pixels, that show lime.
  async ball(shot = null) {
    shot ??= await this.shot();
    const own = (values) => [...new Set(values.map((v) => Math.floor(v / this.scale)))];
    return [own(shot.columns(LIME)), own(shot.rows(LIME))];
  }

  text(id) {
    return this.session.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
  }

  attribute(id, name) {
    return this.session.evaluate(
      `document.getElementById(${JSON.stringify(id)}).getAttribute(${JSON.stringify(name)})`);
  }

  // The result box's text when it is open, else null.
  box() {
    return this.session.evaluate(`(() => { const box = document.getElementById('MessageDlg');
      return box && box.checkVisibility() ? box.innerText : null; })()`);
  }

  async entryCenter(id) {
    const [x, y, width, height] = await this.session.rect(`#${id}`);
    return [x + width / 2, y + height / 2];
  }

  // What the player does.

  async click(id) {
    await this.session.click(...await this.entryCenter(id));
  }

  // A short press: the ball's speed changes by one step or none, as a tick falls within it
  // or not.
  async tap(key) {
    await this.session.down(key);
    await sleep(15);
    await this.session.up(key);
  }

  // Taps key until the ball moves along axis (0 for x, 1 for y): a speed of one or two
  // steps, which carries it slowly across the field.
  async creep(key, axis, timeout = 20000) {
    const start = (await this.ball())[axis][0];
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      await this.tap(key);
      await sleep(150);
      if ((await this.ball())[axis][0] !== start) return;
    }
    assert.fail(`${key} never set the ball moving`);
  }
}

// A game for the length of fn, closed however fn ends.
export async function withGame(options, fn) {
  const game = await Game.open(options);
  try {
    return await fn(game);
  } finally {
    await game.close();
  }
}

// The ball's left (or top) edge from its columns (or rows); where the ball is split across
// the edges, that of its right-hand (or lower) part.
export function leftEdge(cols, size = FIELD_W) {
  if (cols[0] === 0 && cols.at(-1) === size - 1) return Math.min(...cols.filter((c) => c > size / 2));
  return cols[0];
}

// After key, Down still moves the ball off the row it stood on: the arrows stayed with the
// game. Down is held until the ball moves, for up to five seconds: on a loaded machine a
// short press may fall between two ticks.
async function downSteersAfter(game, key) {
  const [, before] = await game.ball();
  await game.session.key(key);
  await game.session.down('ArrowDown');
  const moved = await waitUntil(async () => (await game.ball())[1][0] !== before[0], 5000);
  await game.session.up('ArrowDown');
  assert.ok(moved, `Down moved the ball after ${key}`);
}

// The result box's text once it shows.
async function waitBox(game, timeout) {
  const text = await waitUntil(() => game.box(), timeout, 50);
  if (!text) assert.fail(`no result box within ${timeout} ms; console: ${game.session.console()}`);
  return text;
}

describe('MenuBar', () => {
  it('shows the entries in order with their captions right above the playfield', () =>
    withGame({}, async (game) => {
      const session = game.session;
      const entries = await session.evaluate(`[...document.getElementById('MainMenu1').children]
        .map(e => [e.id, e.textContent, e.getAttribute('role')])`);
      assert.deepEqual(entries.map(([id, text]) => [id, text]), ENTRIES);
      assert.deepEqual(new Set(entries.map((e) => e[2])), new Set(['menuitem']));
      assert.equal(await game.attribute('MainMenu1', 'role'), 'menubar');
      assert.deepEqual(await session.evaluate(
        "[...document.querySelectorAll('#New1 u')].map(u => u.textContent)"), ['S']);
      // To a screen reader each value is named by its label's words.
      for (const [id, words, value] of [['N01', 'Score', '0'], ['N02', 'HiScore', '0'],
        ['N03', '残り時間', '30']]) {
        const name = await game.attribute(id, 'aria-label') ?? '';
        assert.ok(name.includes(words) && name.includes(value), `${id}: ${name}`);
        if (id === 'N01') assert.ok(!name.includes('HiScore'), name);
      }

      // Left to right on one line, the leading blanks kept as spacing.
      const rects = [];
      for (const [id] of ENTRIES) rects.push(await session.rect(`#${id}`));
      assert.deepEqual(rects.map((r) => r[0]), rects.map((r) => r[0]).sort((a, b) => a - b));
      assert.equal(new Set(rects.map((r) => Math.round(r[1]))).size, 1, 'one line');
      const blanks = await session.evaluate(`[...document.getElementById('MainMenu1').children]
        .map(e => { const text = e.lastChild; const blanks = text.textContent.search(/\\S/);
          if (blanks < 1) return 0; const r = document.createRange();
          r.setStart(text, 0); r.setEnd(text, blanks); return r.getBoundingClientRect().width; })`);
      ENTRIES.forEach(([id, caption], i) => {
        if (caption.startsWith(' ')) assert.ok(blanks[i] > 6, `${id}'s leading blanks take room`);
      });

      // The playfield, 400 x 250, right under the menu bar; both fit a 640 x 480 view.
      const bar = await session.rect('#MainMenu1');
      const [x, y, width, height] = game.field;
      assert.deepEqual([width, height], [FIELD_W, FIELD_H]);
      assert.equal(y, bar[1] + bar[3], 'the playfield right under the menu bar');
      assert.ok(Math.max(x + width, bar[0] + bar[2]) <= 640);
      assert.ok(y + height <= 480);
      assert.equal(await game.attribute('Image1', 'aria-label'), 'Playfield');
    }));

  it('takes clicks on labels as nothing, and on Start once', () => withGame({}, async (game) => {
    const entryColors = () => game.session.evaluate(
      "[...document.getElementById('MainMenu1').children].map(e => getComputedStyle(e).color)");
    assert.equal(new Set(await entryColors()).size, 1, 'Start enabled, in the labels\' colour');
    const before = (await game.shot()).colors();
    for (const [id] of ENTRIES.slice(1)) await game.click(id);
    await sleep(300);
    const after = (await game.shot()).colors();
    assert.ok(!after.has(LIME), 'a label started a game');
    assert.deepEqual(after, before);
    await game.click('New1');
    const shot = await game.firstFrame();
    assert.equal(shot.count(LIME), 208, 'Start started a game');
    assert.equal(await game.attribute('New1', 'aria-disabled'), 'true', 'Start disabled');
    const colors = await entryColors();
    assert.notEqual(colors[0], colors[1], 'Start greyed beside the labels');
    await game.session.hold('ArrowRight', 300);
    assert.ok(await waitUntil(async () => await game.text('N03') !== '30', 3000), 'the clock runs');
    await game.click('New1');
    await sleep(200);
    const [cols, rows] = await game.ball();
    assert.notDeepEqual([cols[0], rows[0]], [20, 12], 'the disabled Start restarted the game');
    assert.notEqual(await game.text('N03'), '30', 'the disabled Start restarted the clock');
    // and the arrow keys still steer: the click did not take them away.
    await downSteersAfter(game, 'Escape');
  }));
});

describe('Modifiers', () => {
  it('starts with Alt+S but not with a modified F2', () => withGame({}, async (game) => {
    for (const combo of ['Shift+F2', 'Control+F2', 'Alt+F2']) await game.session.key(combo);
    await sleep(300);
    assert.ok(!(await game.shot()).colors().has(LIME), 'a modified F2 started a game');
    assert.equal(await game.attribute('New1', 'aria-disabled'), null);
    await game.session.key('Alt+s');
    const shot = await game.firstFrame();
    assert.equal(shot.count(LIME), 208, 'Alt+S started a game');
    assert.deepEqual(shot.mask(LIME, 20, 12, 16, 16), DISC);
    // A lone Alt, or F10, does not take the arrows away from the game.
    await downSteersAfter(game, 'Alt');
    await downSteersAfter(game, 'F10');
  }));
});

describe('Steering', () => {
  it('accelerates the ball with the arrows, which keeps its speed and wraps', () =>
    withGame({}, async (game) => {
      await game.session.key('F2');
      const shot = await game.firstFrame();
      assert.ok(subset(shot.colors(), GAME_COLORS), hex(shot.colors()));
      const [cols, rows] = await game.ball(shot);
      assert.deepEqual([cols[0], cols.at(-1), rows[0], rows.at(-1)], [20, 35, 12, 27],
        'the ball at rest at (20, 12)');
      assert.deepEqual(shot.mask(LIME, 20, 12, 16, 16), DISC);
      assert.ok([0, 208].includes(shot.count(RED)), 'a whole target or none');

      // Held past the repeat delay: full speed to the right. Ten steps of 2 take the ball
      // from 20 to 130, and each tick at 20 keeps it on 10 modulo 20; a tick that lost the
      // key to a repeat would shift that. Released, it keeps going.
      // Shots for long enough that the ball crosses the field, however fast the engine
      // takes them.
      await game.session.hold('ArrowRight', 1000);
      const lefts = [];
      for (const end = Date.now() + 1200; lefts.length < 12 || Date.now() < end;) {
        const [c, r] = await game.ball();
        assert.ok(c.length, 'the ball is always on screen');
        assert.deepEqual([r[0], r.at(-1)], [12, 27], 'no vertical drift');
        const left = leftEdge(c);
        assert.equal(left % 20, 10, `uneven acceleration: ball at ${left}`);
        lefts.push(left);
      }
      assert.ok(new Set(lefts).size > 1, `the ball kept its speed: ${lefts}`);
      assert.ok(lefts.some((b, i) => i > 0 && b < lefts[i - 1]), `the ball never wrapped: ${lefts}`);
      // Left takes the speed down through 0 to -20: still on 10 modulo 20.
      await game.session.hold('ArrowLeft', 1500);
      const seen = [];
      for (const end = Date.now() + 300; seen.length < 6 || Date.now() < end;)
        seen.push(leftEdge((await game.ball())[0]));
      assert.deepEqual(new Set(seen.map((s) => s % 20)), new Set([10]), `${seen}`);
      assert.ok(new Set(seen).size > 1, `${seen}`);
      await downSteersAfter(game, 'Alt');
    }));
});

// Every frame pixel-exact at any device scale: each playfield pixel a block of whole device
// pixels where the scale is whole, and no blended colour at all.
describe('Scale', () => {
  function checkBlocks(shot, scale) {
    for (let y = 0; y < shot.height; y += scale) {
      for (let x = 0; x < shot.width; x += scale) {
        const block = new Set();
        for (let j = 0; j < scale; j++) for (let i = 0; i < scale; i++) block.add(shot.pixel(x + i, y + j));
        if (block.size !== 1) assert.fail(`device pixels at (${x}, ${y}) split a playfield pixel`);
      }
    }
    const xs = shot.columns(LIME).map((x) => Math.floor(x / scale));
    const ys = shot.rows(LIME).map((y) => Math.floor(y / scale));
    if (xs.at(-1) - xs[0] === 15 && ys.at(-1) - ys[0] === 15) {
      const mask = [];
      for (let j = 0; j < 16; j++) {
        let row = '';
        for (let i = 0; i < 16; i++)
          row += shot.pixel((xs[0] + i) * scale, (ys[0] + j) * scale) === LIME ? '#' : '.';
        mask.push(row);
      }
      assert.deepEqual(mask, DISC);
    }
  }

  for (const scale of [1, 2, 1.5]) {
    const skip = scale !== 1 && cannot(ENGINE, 'scale');
    it(`draws whole pixels at scale ${scale}`, { skip }, () => withGame({ scale }, async (game) => {
      assert.deepEqual(game.field.slice(2), [FIELD_W, FIELD_H]);
      await game.session.key('F2');
      let shot = await game.firstFrame();
      assert.deepEqual([shot.width, shot.height],
        [Math.round(FIELD_W * scale), Math.round(FIELD_H * scale)]);
      await game.session.hold(['ArrowRight', 'ArrowDown'], 400, null);
      for (let i = 0; i < 8; i++) {
        shot = await game.shot();
        assert.ok(subset(shot.colors(), GAME_COLORS), `blended at ${scale}: ${hex(shot.colors())}`);
        if (Number.isInteger(scale)) checkBlocks(shot, scale);
      }
    }));
  }
});

// The result box as the player sees it: its title, the message with its empty line, one OK
// button that has the focus.
async function checkBox(game, score) {
  const text = await game.box();
  const lines = text.split('\n').map((line) => line.trim());
  assert.deepEqual(lines.filter((line) => line),
    ['Torvimo', '時間切れ～', `Your Score:${score}`, 'OK'], JSON.stringify(text));
  assert.equal(lines.indexOf(`Your Score:${score}`) - lines.indexOf('時間切れ～'), 2,
    `one empty line between the message and the score: ${JSON.stringify(text)}`);
  assert.deepEqual(await game.session.evaluate(`[document.activeElement.tagName,
    document.activeElement.textContent.trim(),
    document.getElementById('MessageDlg').getAttribute('role'),
    document.querySelectorAll('#MessageDlg button').length]`),
  ['BUTTON', 'OK', 'alertdialog', 1]);
}

// While the box is open, F2, Alt+S, the arrows and clicks on the menu bar do nothing: the
// box stays, no game starts, the ball stays put.
async function checkModal(game) {
  const before = await game.shot();
  for (const key of ['F2', 'Alt+s', 'ArrowLeft', 'ArrowDown']) await game.session.key(key);
  await game.session.hold(['ArrowUp', 'ArrowRight'], 300);
  for (const [id] of ENTRIES) await game.click(id);
  await sleep(300);
  assert.notEqual(await game.box(), null, 'the box stayed open');
  assert.equal(await game.text('N03'), '0', 'no game started');
  assert.ok((await game.shot()).same(before), 'the playfield did not change');
}

// On the real clock, by the game's own figures: a whole game from 30 to 0 on the clock in
// 30 s with a frame tick each 30 ms, the score counting each catch.
describe('GameLength', () => {
  it('counts a game down from 30 in 30 s with a tick each 30 ms, and counts the catches',
    () => withGame({ root: MEASURED, init: LOG_KEEPER }, async (game) => {
      const session = game.session;
      const started = Date.now();
      await session.key('F2');
      await game.firstFrame();
      // A slow downward drift, then full speed to the right: the ball sweeps the whole field
      // within 20 seconds and catches whatever target there is.
      await game.creep('ArrowDown', 1);
      await session.hold('ArrowRight', 600, null);
      // The clock counts down by one each second, and the score goes up by one a catch. Read
      // twice a second until the game is nearly over, then every 50 ms: the end is seen as
      // precisely, and the reading does not take the processors from the game it times.
      const seen = [], scores = [];
      while (!await game.box() && Date.now() - started < 45000) {
        const value = await game.text('N03'), score = await game.text('N01');
        if (seen.at(-1) !== value) seen.push(value);
        if (scores.at(-1) !== score) scores.push(score);
        await sleep(Date.now() - started < 29000 ? 500 : 50);
      }
      const length = (Date.now() - started) / 1000;
      await waitBox(game, 5000);
      const last = await game.text('N03');
      if (seen.at(-1) !== last) seen.push(last);
      scores.push(await game.text('N01'));
      console.error(`result box ${length} s after F2 was sent, scores ${scores}`);
      assertWholeGame(await measuredFigures((e) => session.evaluate(e)), length);
      const numbers = seen.map(Number);
      assert.deepEqual(numbers, [...numbers].sort((a, b) => b - a), `${seen}`);
      assert.ok(Math.max(...numbers.slice(1).map((n, i) => numbers[i] - n)) <= 2, `${seen}`);
      assert.equal(numbers.at(-1), 0);
      const score = Number(scores.at(-1));
      assert.ok(score >= 1, 'the sweeping ball caught a target');
      assert.deepEqual(scores.map(Number), scores.map(Number).sort((a, b) => a - b), `${scores}`);
      assert.equal(await game.text('N02'), String(score), 'the high score');
      await checkBox(game, score);
    }));
});

// The result box, on the page whose clock runs fast.
describe('FullGame', () => {
  it('ends each of two games with the result box, modal until Return or Escape closes it',
    () => withGame({ root: FAST }, async (game) => {
      const session = game.session;
      await session.key('F2');
      await game.firstFrame();
      // Full speed to the right along the ball's row, which may catch a target.
      await session.hold('ArrowRight', 600, null);
      await waitBox(game, FAST_GAME_MS);
      assert.equal(await game.text('N03'), '0');
      const score = Number(await game.text('N01'));
      assert.equal(await game.text('N02'), String(score), 'the high score');
      assert.equal(await game.attribute('New1', 'aria-disabled'), null);
      await checkBox(game, score);
      await checkModal(game);

      // Return closes it; the ball has stopped, the last frame stays; F2 starts afresh.
      await session.key('Enter');
      assert.ok(await waitUntil(async () => await game.box() === null, 5000), 'Return closed the box');
      const before = await game.shot();
      await sleep(300);
      assert.ok((await game.shot()).same(before), 'no tick runs after the game');
      assert.ok(before.count(BLACK) > FIELD_W * FIELD_H / 2);
      await session.key('F2');
      const [cols, rows] = await game.ball(await game.firstFrame());
      assert.deepEqual([cols[0], rows[0]], [20, 12], 'the next game starts at rest');
      assert.deepEqual([await game.text('N01'), await game.text('N02')], ['0', String(score)]);

      // The high score is the better of the two. Escape closes the box, and F2 right after
      // starts the next game.
      await waitBox(game, FAST_GAME_MS);
      const second = Number(await game.text('N01'));
      assert.equal(await game.text('N02'), String(Math.max(score, second)));
      await checkBox(game, second);
      await session.key('Escape');
      assert.ok(await waitUntil(async () => await game.box() === null, 5000), 'Escape closed the box');
      await session.key('F2');
      assert.equal((await game.ball(await game.firstFrame()))[0][0], 20, 'F2 after the box');
    }));
});

describe('OkClick', () => {
  it('closes the result box with a click on OK', () => withGame({ root: FAST }, async (game) => {
    await game.session.key('F2');
    await waitBox(game, FAST_GAME_MS);
    const [x, y, width, height] = await game.session.rect('#MessageDlg button');
    await game.session.click(x + width / 2, y + height / 2);
    assert.ok(await waitUntil(async () => await game.box() === null, 5000), 'OK closed the box');
    await game.session.key('F2');
    assert.equal((await game.ball(await game.firstFrame()))[0][0], 20, 'F2 after OK');
  }));
});

// The time the page was hidden for, by its own clock, in window.__torvimoHidden.
const HIDDEN_KEEPER = `
(() => {
  const hidden = window.__torvimoHidden = { ms: 0, since: null };
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      hidden.since = performance.now();
    } else if (hidden.since !== null) {
      hidden.ms += performance.now() - hidden.since;
      hidden.since = null;
    }
  });
})();
`;

// A hidden page gets no frame ticks: both timers wait while it is hidden and go on where they
// stood when it shows again, so that a game lasts 30 s of the time it was shown. On the real
// clock, by the game's own figures.
describe('Hidden', () => {
  const ways = ['a tab over it', 'the window minimised'].filter((how) => !cannot(ENGINE, how));
  it(`stops the clock and the ball while hidden (${ways.join(', ')})`,
    () => withGame({ root: MEASURED, init: LOG_KEEPER + HIDDEN_KEEPER }, async (game) => {
      const session = game.session;
      await session.key('F2');
      const started = Date.now();
      await game.firstFrame();
      await game.creep('ArrowRight', 0);
      let hiddenFor = 0;
      for (const how of ways) {
        const show = await session.hide(how);
        assert.ok(await waitUntil(() => session.evaluate('document.hidden'), 5000),
          `${how} did not hide the page`);
        const clock = await game.text('N03');
        await sleep(4000);
        const hid = Date.now();
        await show();
        assert.ok(await waitUntil(async () => !await session.evaluate('document.hidden'), 5000),
          'shown again');
        const afterClock = await game.text('N03');
        hiddenFor += Date.now() - hid + 4000;
        // A clock tick may fall between hiding and reading, or showing and reading.
        assert.ok(Number(clock) - Number(afterClock) <= 1,
          `${how}: the clock ran while hidden (${clock} to ${afterClock})`);
        const afterX = leftEdge((await game.ball())[0]);
        // Both go on. (How far the ball went while hidden is not telling: its speed of one or
        // two steps is not known, and its place wraps.)
        assert.ok(await waitUntil(async () => await game.text('N03') !== afterClock, 3000),
          `${how}: the clock goes on`);
        assert.ok(await waitUntil(async () => leftEdge((await game.ball())[0]) !== afterX, 3000),
          `${how}: the ball goes on`);
      }
      await waitBox(game, 45000);
      const length = Date.now() - started;
      assert.ok(length > 30000 + hiddenFor - 2500,
        `the game lasted ${length} ms, hidden ${hiddenFor} ms of it`);
      const figures = await measuredFigures((e) => session.evaluate(e));
      const hidden = await session.evaluate('window.__torvimoHidden.ms') / 1000;
      console.error(`hidden for ${hidden} s by the page's clock`);
      assertThirtySeconds(figures.game_seconds - hidden, 'of the time the page was shown');
    }));
});

describe('Files', () => {
  it('plays the unzipped page from file URLs', async () => {
    const archives = readdirSync(BUILD).filter((name) => /^torvimo-.*-web\.zip$/.test(name));
    assert.equal(archives.length, 1, `${archives}`);
    const folder = mkdtempSync(join(tmpdir(), 'torvimo-file-'));
    try {
      execFileSync('python3', ['-m', 'zipfile', '-e', join(BUILD, archives[0]), folder]);
      const pages = execFileSync('find', [folder, '-name', 'index.html']).toString().trim().split('\n');
      assert.equal(pages.length, 1, `${pages}`);
      await withGame({ url: 'file://' + pages[0] }, async (game) => {
        await game.session.key('F2');
        const [cols, rows] = await game.ball(await game.firstFrame());
        assert.deepEqual([cols[0], rows[0]], [20, 12]);
        await game.session.hold('ArrowRight', 400, null);
        await sleep(200);
        assert.notEqual((await game.ball())[0][0], 20, 'the ball moves');
        assert.ok(await waitUntil(async () => await game.text('N03') !== '30', 3000), 'the clock runs');
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

// A browser without WebAssembly, a load that fails and an error while the game runs: each
// ends in one line in the page, never a blank or silently stopped page.
describe('NoWebAssembly', () => {
  async function failure(session) {
    await session.waitState('failed');
    const [shown, text] = await session.evaluate(`(() => { const f = document.getElementById('failure');
      return [f.checkVisibility(), f.innerText]; })()`);
    assert.ok(shown, 'the message shows');
    assert.ok(text.trim(), 'the message says something');
    assert.ok(!text.trim().includes('\n'), 'one line');
    assert.ok((await session.rect('#failure'))[3] >= 1);
    return text;
  }

  async function inBrowser(options, root, fn) {
    const session = await open(ENGINE, { ...options, share: true });
    const server = await serve(root);
    try {
      await session.goto(server.url + 'index.html', { ready: false });
      await fn(session);
    } finally {
      await session.close();
      await server.close();
    }
  }

  it('tells a browser without WebAssembly so in one line', { skip: cannot(ENGINE, 'no WebAssembly') }, () =>
    inBrowser({ noWasm: true }, PAGE, async (session) => {
      assert.equal(await session.evaluate('typeof WebAssembly'), 'undefined');
      await failure(session);
    }));

  it('tells of a missing wasm or an error while playing in one line', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'torvimo-nowasm-'));
    try {
      for (const name of readdirSync(PAGE))
        if (name !== 'torvimo.wasm') copyFileSync(join(PAGE, name), join(folder, name));
      await inBrowser({}, folder, async (session) => {
        assert.ok((await failure(session)).includes('could not be loaded'));
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    await withGame({}, async (game) => {
      await game.session.key('F2');
      await game.firstFrame();
      // The page's elements gone from under the program: its next frame fails.
      await game.session.evaluate('TorvimoPage.elements.fill(null)');
      assert.ok((await failure(game.session)).includes('stopped after an error'));
    });
  });
});

const PAD = readFileSync(new URL('./fake_gamepad.js', import.meta.url), 'utf8');
const A = 0, START = 9, PAD_UP = 12, PAD_DOWN = 13, PAD_LEFT = 14, PAD_RIGHT = 15;

// The ball's edges along axis (0: x, 1: y), one for each shot taken over ms.
async function edges(game, axis, ms) {
  const seen = [];
  for (const end = Date.now() + ms; seen.length < 8 || Date.now() < end;)
    seen.push(leftEdge((await game.ball())[axis], axis ? FIELD_H : FIELD_W));
  return seen;
}

// Whether the ball went at full speed along an axis: steps of 20 pixels a tick, which keep it
// on one place modulo 10 (a divisor of both sides of the field) while it moves. A slower
// ball, of a step or two, leaves it there on a few shots only.
function fullSpeed(seen) {
  return new Set(seen).size > 1 && new Set(seen.map((v) => v % 10)).size === 1;
}

describe('Gamepad', () => {
  it('starts with A, steers with the d-pad and the stick as with held arrows, read once a frame',
    () => withGame({ init: PAD }, async (game) => {
      const pad = (call) => game.session.evaluate(`testPad.${call}`);
      const before = await pad('counts()');
      await sleep(500);
      const idle = await pad('counts()');
      assert.ok(idle.frames > before.frames, 'the page has frames');
      assert.equal(idle.reads, before.reads, 'no pad, no reading');

      await pad('connect(0)');
      await pad(`button(0, ${A}, true)`);
      const [cols, rows] = await game.ball(await game.firstFrame());
      assert.deepEqual([cols[0], rows[0]], [20, 12], 'A started a game');
      assert.equal(await game.attribute('New1', 'aria-disabled'), 'true');
      await pad(`button(0, ${A}, false)`);

      const from = await pad('counts()');
      await sleep(1000);
      const to = await pad('counts()');
      const frames = to.frames - from.frames, reads = to.reads - from.reads;
      assert.ok(frames > 10 && Math.abs(reads - frames) <= 2, `${reads} reads in ${frames} frames`);

      // Short of half way the stick steers nothing.
      await pad('stick(0, 0.45, -0.45)');
      await sleep(500);
      await pad('stick(0, 0, 0)');
      const [restCols, restRows] = await game.ball();
      assert.deepEqual([restCols[0], restRows[0]], [20, 12], 'a stick short of half way steered');

      // The d-pad held: full speed to the right, reached in even steps as a held key does,
      // kept once let go.
      await pad(`button(0, ${PAD_RIGHT}, true)`);
      await sleep(1000);
      await pad(`button(0, ${PAD_RIGHT}, false)`);
      const lefts = await edges(game, 0, 1200);
      assert.deepEqual(new Set(lefts.map((x) => x % 20)), new Set([10]), `uneven: ${lefts}`);
      assert.ok(lefts.some((b, i) => i > 0 && b < lefts[i - 1]), `the ball never wrapped: ${lefts}`);

      // The stick down and to the left, eight ways: through 0 to full speed leftwards, and
      // downwards at the same time.
      await pad('stick(0, -0.75, 0.75)');
      await sleep(1500);
      await pad('stick(0, 0, 0)');
      const xs = await edges(game, 0, 1200);
      assert.deepEqual(new Set(xs.map((x) => x % 20)), new Set([10]), `uneven: ${xs}`);
      assert.ok(xs.some((b, i) => i > 0 && b > xs[i - 1]), `never wrapped leftwards: ${xs}`);
      assert.ok(fullSpeed(await edges(game, 1, 600)), 'the stick took the ball down');

      // The d-pad's up and the stick's left move the ball again the other way on each axis.
      for (const [axis, call] of [[1, `button(0, ${PAD_UP}, true)`], [0, `button(0, ${PAD_LEFT}, true)`]]) {
        await pad(call);
      }
      await sleep(1500);
      await pad(`button(0, ${PAD_UP}, false)`);
      await pad(`button(0, ${PAD_LEFT}, false)`);
      assert.ok(fullSpeed(await edges(game, 1, 600)), 'd-pad up');
    }));

  it('listens for pads while one is there or could start a game',
    () => withGame({ root: FAST, init: PAD }, async (game) => {
      const pad = (call) => game.session.evaluate(`testPad.${call}`);
      const listened = (count) => waitUntil(async () => (await pad('counts()')).listeners === count,
        5000, 50);

      // A listened-to browser polls its devices all game long: a game played with no pad
      // listens for none, and a pad that comes meanwhile is seen once the game is over.
      assert.ok(await listened(2), 'no listener for pads while Start can be chosen');
      await game.session.key('F2');
      await game.firstFrame();
      assert.ok(await listened(0), 'listeners for pads in a game played without one');
      await pad('connect(0)');
      const unseen = await pad('counts()');
      await sleep(300);
      assert.equal((await pad('counts()')).reads, unseen.reads, 'a pad read while not listened for');
      await waitBox(game, FAST_GAME_MS);
      assert.ok(await listened(2), 'no listener for pads once the game was over');

      // The pad's Start chooses the result box's OK, and A after it Start.
      await pad(`button(0, ${START}, true)`);
      assert.ok(await waitUntil(async () => await game.box() === null, 5000), 'Start chose OK');
      await sleep(300);
      assert.equal(await game.attribute('New1', 'aria-disabled'), null,
        'the Start that chose OK started a game too');
      // Let go for a few frames, so that the page sees A as a new press.
      await pad(`button(0, ${START}, false)`);
      await sleep(200);
      await pad(`button(0, ${A}, true)`);
      assert.ok(await waitUntil(async () => await game.attribute('New1', 'aria-disabled'), 5000),
        'A started the next game');
      const [cols, rows] = await game.ball(await game.firstFrame());
      assert.deepEqual([cols[0], rows[0]], [20, 12], 'the next game starts at rest');
      await pad(`button(0, ${A}, false)`);
      assert.equal((await pad('counts()')).listeners, 2, 'a connected pad no longer listened for');
    }));

  // Start lets go of both axes: a direction held from before it steers again all the same, as
  // on the touch pad.
  it('steers with directions held from before A started the game',
    () => withGame({ init: PAD }, async (game) => {
      const pad = (call) => game.session.evaluate(`testPad.${call}`);
      await pad('connect(0)');
      await pad(`button(0, ${PAD_RIGHT}, true)`);
      await pad('stick(0, 0, 0.75)');
      await sleep(200);
      await pad(`button(0, ${A}, true)`);
      await game.firstFrame();
      await sleep(1000);
      assert.ok(fullSpeed(await edges(game, 0, 600)), 'the d-pad\'s right held through Start');
      assert.ok(fullSpeed(await edges(game, 1, 600)), 'the stick\'s down held through Start');
    }));

  // Steering for seconds: a game on the real clock, which lasts long enough.
  it('lets go of held directions when a pad comes or goes',
    () => withGame({ init: PAD }, async (game) => {
      const pad = (call) => game.session.evaluate(`testPad.${call}`);
      const listened = (count) => waitUntil(async () => (await pad('counts()')).listeners === count,
        5000, 50);

      // A game started with A on a connected pad, which keeps the page listening.
      await pad('connect(0)');
      await pad(`button(0, ${A}, true)`);
      await game.firstFrame();
      await pad(`button(0, ${A}, false)`);
      assert.equal((await pad('counts()')).listeners, 2, 'a connected pad no longer listened for');

      // Down held on the keyboard, and a pad connected right after, in the same task as the
      // key event whatever the load: Down lets go, and the ball never reaches full speed.
      await game.session.evaluate(
        "addEventListener('keydown', () => testPad.connect(1), { once: true })");
      await game.session.down('ArrowDown');
      // Held on, Down would have the ball at full speed by now.
      await sleep(500);
      const ys = await edges(game, 1, 800);
      await game.session.up('ArrowDown');
      assert.ok(!fullSpeed(ys), `Down still held after a pad came: ${ys}`);

      // Right held on a pad that is lost a frame later: Right lets go too.
      await game.session.evaluate(`new Promise((done) => {
        testPad.button(0, ${PAD_RIGHT}, true);
        requestAnimationFrame(() => requestAnimationFrame(() => { testPad.lose(0); done(); }));
      })`);
      await sleep(500);
      const xs = await edges(game, 0, 800);
      assert.ok(!fullSpeed(xs), `Right still held after its pad went: ${xs}`);

      // The other pad still steers; once it goes too, nobody listens for the rest of the game.
      await pad(`button(1, ${PAD_DOWN}, true)`);
      await sleep(600);
      await pad(`button(1, ${PAD_DOWN}, false)`);
      assert.ok(fullSpeed(await edges(game, 1, 600)), 'the other pad steers');
      await pad('lose(1)');
      assert.ok(await listened(0), 'listeners for pads in a game whose pads all went');
    }));
});
