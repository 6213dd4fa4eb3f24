// The touch pad's rule without a browser: where a finger is on the pad decides the arrow keys
// it holds, and the fingers together decide which keys go down and up.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { runInNewContext } from 'node:vm';

const source = new URL('../../platform/web/page/pad.js', import.meta.url);
const pad = runInNewContext(readFileSync(source, 'utf8') + ';TorvimoPad', {});
// Arrays from the script's own context, as this one's.
const plain = (value) => JSON.parse(JSON.stringify(value));
const [L, U, R, D] = [1, 2, 4, 8];
const keys = (bits) => plain(pad.keys.filter((key, i) => bits >> i & 1));

test('a finger holds the directions of the cell it is on, eight ways', () => {
  // A pad of 150 at (100, 200): cells of 50, the middle from 150 to 200 across.
  const cases = [
    [175, 275, 0, 'the middle'],
    [110, 275, L, 'left'], [240, 275, R, 'right'], [175, 210, U, 'up'], [175, 340, D, 'down'],
    [110, 210, L | U, 'up and left'], [240, 210, R | U, 'up and right'],
    [110, 340, L | D, 'down and left'], [240, 340, R | D, 'down and right'],
    [149, 275, L, 'just left of the middle'], [201, 275, R, 'just right of the middle'],
    [60, 275, L, 'slid off the left edge, within a cell'],
    [175, 390, D, 'slid below the pad, within a cell'],
    [60, 160, L | U, 'slid off the corner, within a cell'],
    [45, 275, 0, 'more than a cell left of the pad'],
    [175, 410, 0, 'more than a cell below the pad']
  ];
  for (const [x, y, bits, where] of cases)
    assert.deepEqual(keys(pad.held(x, y, 100, 200, 150)), keys(bits), where);
});

test('fingers together hold the union of their directions, a key going up when none holds it',
  () => {
    // Steps of fingers, as the sets each holds, and the key events each step sends.
    const cases = [
      ['a finger arrives on left', [L], [], [['keydown', 'ArrowLeft']]],
      ['it slides to up-left', [L | U], [L], [['keydown', 'ArrowUp']]],
      ['it slides on to right', [R], [L | U],
        [['keyup', 'ArrowLeft'], ['keyup', 'ArrowUp'], ['keydown', 'ArrowRight']]],
      ['a second finger on right holds nothing new', [R, R], [R], []],
      ['one of the two lifts: right stays down', [R], [R, R], []],
      ['two fingers, left and down', [L, D], [],
        [['keydown', 'ArrowLeft'], ['keydown', 'ArrowDown']]],
      ['the second slides to down-left', [L, L | D], [L, D], []],
      ['the first lifts: down-left still held', [L | D], [L, L | D], []],
      ['the last lifts', [], [L | D], [['keyup', 'ArrowLeft'], ['keyup', 'ArrowDown']]],
      ['a finger in the middle holds nothing', [0], [], []]
    ];
    const union = (fingers) => fingers.reduce((a, b) => a | b, 0);
    for (const [what, after, before, events] of cases)
      assert.deepEqual(plain(pad.changes(union(before), union(after))), events, what);
  });
