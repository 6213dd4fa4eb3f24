// The page on an emulated phone, steered by real touches alone: the pad's fingers as arrow
// keys held (slides, two fingers, cancelled and stray touches, a lost focus, a turn of the
// device), a whole game from the thumb's Start to the result box's OK, and no browser
// gesture getting in the way. The game ends in 6 s: the page of the game whose clock runs fast
// (tests/fast_clock_main.cpp), but for the gestures, made in a game on the real clock.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { serve, sleep, until } from './harness.mjs';
import { BUILD, Fingers, ball, boxes, emulate, launch, open } from './mobile.helpers.mjs';
import { join } from 'node:path';

let browser;
let server;
let page;
let cdp;

before(async () => {
  server = await serve(join(BUILD, 'fast'));
  browser = await launch();
  page = (await browser.pages())[0];
  cdp = await emulate(page, 390, 844, 3);
  await open(page, server.url + 'index.html');
  // Every arrow the pad holds or lets go for the window, in order.
  await page.evaluate(() => {
    window.heard = [];
    const hold = Module.hold;
    const names = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
    Module.hold = (key, down) => {
      heard.push([down ? 'keydown' : 'keyup', names[key - 37]]);
      hold(key, down);
    };
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The centre of a cell of the pad (column and row 0 to 2), or a point that far off it in cells.
async function cell(column, row) {
  const { '.pad': [left, top, right] } = await boxes(page, ['.pad']);
  const size = right - left;
  return [left + (column + 0.5) * size / 3, top + (row + 0.5) * size / 3];
}

const text = (id) => page.evaluate((id) => document.getElementById(id).textContent, id);
const boxOpen = () => page.evaluate(() => !!document.getElementById('MessageDlg')?.open);
const disabled = () => page.evaluate(() =>
  document.getElementById('New1').getAttribute('aria-disabled') === 'true');
// Whether the thumb's Start is greyed, in the colour of the menu's greyed entries.
const startGreyed = () => page.evaluate(() => {
  const start = document.querySelector('.start');
  return start.getAttribute('aria-disabled') === 'true' &&
    getComputedStyle(start).color === 'rgb(109, 109, 109)';
});
// The arrow keys held now, from what the pad told the window.
const held = () => page.evaluate(() => {
  const down = new Set();
  for (const [type, key] of heard) type === 'keydown' ? down.add(key) : down.delete(key);
  return [...down].sort();
});

async function hideAndShow() {
  const other = await browser.newPage();
  await until(() => page.evaluate(() => document.hidden), 'a tab over the page hides it');
  await page.bringToFront();
  await other.close();
  await until(() => page.evaluate(() => !document.hidden), 'the page shows again');
}

test('the pad: slides, two fingers, cancelled and stray touches hold the keys they should',
  async () => {
    const [C, L, R, U, D] = [[1, 1], [0, 1], [2, 1], [1, 0], [1, 2]];
    const [UL, DR] = [[0, 0], [2, 2]];
    const far = [-2, 1];
    // Steps: [action, finger, cell] and the keys held after it.
    const cases = {
      'a finger slides round the pad without lifting': [
        [['down', 1, L], ['ArrowLeft']],
        [['move', 1, UL], ['ArrowLeft', 'ArrowUp']],
        [['move', 1, U], ['ArrowUp']],
        [['move', 1, C], []],
        [['move', 1, DR], ['ArrowDown', 'ArrowRight']],
        [['up', 1], []]
      ],
      'two fingers hold the union, a key going up when no finger holds it': [
        [['down', 1, L], ['ArrowLeft']],
        [['down', 2, R], ['ArrowLeft', 'ArrowRight']],
        [['move', 2, UL], ['ArrowLeft', 'ArrowUp']],
        [['up', 2], ['ArrowLeft']],
        [['down', 2, D], ['ArrowDown', 'ArrowLeft']],
        [['up', 1], ['ArrowDown']],
        [['up', 2], []]
      ],
      'cancelled touches let go of their keys': [
        [['down', 1, D], ['ArrowDown']],
        [['down', 2, R], ['ArrowDown', 'ArrowRight']],
        [['cancel'], []]
      ],
      'a finger that leaves the pad lets go, and holds again when it comes back': [
        [['down', 1, R], ['ArrowRight']],
        [['move', 1, far], []],
        [['move', 1, L], ['ArrowLeft']],
        [['up', 1], []]
      ],
      'a page that loses the focus lets go, even of fingers still down': [
        [['down', 1, U], ['ArrowUp']],
        [['blur'], []],
        [['move', 1, R], []],
        [['up', 1], []],
        [['down', 1, L], ['ArrowLeft']],
        [['up', 1], []]
      ],
      'a page hidden by a tab over it lets go': [
        [['down', 1, DR], ['ArrowDown', 'ArrowRight']],
        [['hide'], []],
        [['move', 1, L], []],
        [['up', 1], []]
      ]
    };
    const fingers = new Fingers(cdp);
    for (const [name, steps] of Object.entries(cases)) {
      for (const [[action, id, place], keys] of steps) {
        if (action === 'blur') await page.evaluate(() => dispatchEvent(new Event('blur')));
        else if (action === 'hide') await hideAndShow();
        else if (action === 'cancel') await fingers.cancel();
        else if (action === 'up') await fingers.up(id);
        else await fingers[action](id, ...await cell(...place));
        assert.deepEqual(await held(), keys, `${name}: after ${action} ${id ?? ''}`);
      }
    }

    assert.ok(!(await disabled()), 'no touch of the pad chose Start');
  });

test('a whole game by touch alone: Start, steering, turning the device, the result box',
  async () => {
    // Right and down, held together by one finger on the corner from before Start, which lets
    // both axes go: a second finger on the thumb's Start, and the ball moves right and down
    // (the playfield wraps: its first steps tell the way).
    const fingers = new Fingers(cdp);
    await fingers.down(1, ...await cell(2, 2));
    const { '.start': start } = await boxes(page, ['.start']);
    await fingers.tap((start[0] + start[2]) / 2, (start[1] + start[3]) / 2);
    await until(disabled, 'the thumb\'s Start starts a game');
    assert.ok(await startGreyed(), 'the thumb\'s Start is greyed while a game is played');
    const [x0, y0] = [20, 12];
    const [dx, dy] = await until(async () => {
      const [x, y] = await ball(page) ?? [x0, y0];
      return (x !== x0 || y !== y0) && [(x - x0 + 600) % 400 - 200, (y - y0 + 375) % 250 - 125];
    }, 'the ball moves');
    assert.ok(dx > 0 && dy > 0, `the ball goes right and down, not by ${dx}, ${dy}`);
    await fingers.up(1);
    // A tap on the greyed Start does nothing: a new game would put the clock back up.
    await until(async () => await text('N03') !== '30', 'the clock counts down');
    const counted = Number(await text('N03'));
    await fingers.tap((start[0] + start[2]) / 2, (start[1] + start[3]) / 2);
    await sleep(100);
    assert.ok(Number(await text('N03')) <= counted, 'the greyed Start started a game again');

    // A turn of the device in the middle of the game, with a finger on the pad: the keys go
    // up, the game goes on, and the page fits the new screen.
    await fingers.down(1, ...await cell(0, 1));
    assert.deepEqual(await held(), ['ArrowLeft']);
    const left = await text('N03');
    await emulate(page, 844, 390, 3);
    await until(async () => (await held()).length === 0, 'the turn lets go of the keys');
    await fingers.up(1);
    await until(async () => await text('N03') !== left, 'the clock runs on after the turn');
    const turned = await boxes(page, ['#Image1', '.pad']);
    assert.ok(turned['#Image1'][2] <= 844 && turned['#Image1'][3] <= 390, 'the playfield fits');
    assert.ok(turned['.pad'][3] <= 390, 'the pad fits');
    const [x1] = await ball(page);
    await fingers.down(1, ...await cell(0, 1));
    await until(async () => (await ball(page))[0] !== x1, 'the ball steers after the turn');
    await fingers.up(1);
    await emulate(page, 390, 844, 3);

    // Touches while the result box is up go nowhere; its OK is a tap, and so is the menu's Start.
    await until(boxOpen, 'the result box at the end of the game', 20000);
    assert.match(await page.evaluate(() => document.getElementById('MessageDlg').innerText),
      /時間切れ～[\s\S]*Your Score:\d+/);
    const keysBefore = await page.evaluate(() => heard.length);
    await fingers.tap(...await cell(0, 1), 3);
    assert.ok(await boxOpen(), 'a tap on the pad leaves the box up');
    assert.equal(await page.evaluate(() => heard.length), keysBefore, 'and sends no key');
    const { 'dialog button': ok } = await boxes(page, ['dialog button']);
    assert.ok(ok[2] - ok[0] >= 44 && ok[3] - ok[1] >= 44, 'OK is a thumb\'s size');
    await fingers.tap((ok[0] + ok[2]) / 2, (ok[1] + ok[3]) / 2);
    await until(async () => !(await boxOpen()), 'a tap on OK closes the box');
    assert.ok(!(await disabled()), 'the game is over');
    assert.ok(!(await startGreyed()), 'the thumb\'s Start is bright again');
    const { '#New1': entry } = await boxes(page, ['#New1']);
    await fingers.tap((entry[0] + entry[2]) / 2, (entry[1] + entry[3]) / 2);
    await until(disabled, 'a tap on the menu\'s Start starts the next game');
  });

test('no browser gesture on the game: no scroll, zoom, selection or long-press menu', async () => {
  // A game that runs all through the gestures: the page players get.
  server.root(join(BUILD, 'page'));
  await open(page, server.url + 'index.html');
  const fingers = new Fingers(cdp);
  const { '.start': start } = await boxes(page, ['.start']);
  await fingers.tap((start[0] + start[2]) / 2, (start[1] + start[3]) / 2);
  await until(disabled, 'the thumb\'s Start starts a game');
  const { '#Image1': field } = await boxes(page, ['#Image1']);
  const [cx, cy] = [(field[0] + field[2]) / 2, (field[1] + field[3]) / 2];
  const view = () => page.evaluate(() => [scrollX, scrollY, visualViewport.scale,
    visualViewport.offsetTop, String(getSelection())]);
  // A swipe up and one down the playfield, a double tap and a pinch.
  for (const dy of [-200, 200]) {
    await fingers.down(5, cx, cy);
    for (let step = 1; step <= 10; step++) await fingers.move(5, cx, cy + dy * step / 10);
    await fingers.up(5);
  }
  await fingers.tap(cx, cy, 6);
  await fingers.tap(cx, cy, 6);
  await cdp.send('Input.synthesizePinchGesture', { x: cx, y: cy, scaleFactor: 2,
    gestureSourceType: 'touch' });
  assert.deepEqual(await view(), [0, 0, 1, 0, '']);
  const style = await page.evaluate(() => {
    const body = getComputedStyle(document.body);
    return [body.touchAction, body.userSelect, body.webkitTapHighlightColor,
      getComputedStyle(document.documentElement).overscrollBehaviorY];
  });
  assert.deepEqual(style, ['none', 'none', 'rgba(0, 0, 0, 0)', 'none']);
  const menu = await page.evaluate(() => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('Image1').dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.ok(menu, 'a long press opens no menu');
});
