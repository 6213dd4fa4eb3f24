// A whole game on an emulated phone on the real clock, started by the thumb's Start and
// steered by a finger on the pad: 30 s from Start to the result box and a frame tick for each
// 30 ms of it, by the figures the measuring page (support/measured_main.cpp) logs.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { LOG_KEEPER, assertWholeGame, measuredFigures, serve, until, waitUntil }
  from './harness.mjs';
import { BUILD, Fingers, ball, boxes, emulate, launch, open } from './mobile.helpers.mjs';

const middle = ([left, top, right, bottom]) => [(left + right) / 2, (top + bottom) / 2];

test('a whole game on a phone lasts 30 s and a frame tick each 30 ms', async () => {
  const server = await serve(join(BUILD, 'measured'), LOG_KEEPER);
  const browser = await launch();
  try {
    const page = (await browser.pages())[0];
    const fingers = new Fingers(await emulate(page, 390, 844, 3));
    await open(page, server.url + 'index.html');
    const { '.start': start, '.pad': pad } = await boxes(page, ['.start', '.pad']);
    const started = Date.now();
    await fingers.tap(...middle(start));
    // A finger on the pad's lower right corner until the ball moves.
    const cell = (pad[2] - pad[0]) / 3;
    await fingers.down(1, pad[2] - cell / 2, pad[3] - cell / 2);
    await until(async () => {
      const at = await ball(page);
      return at && (at[0] !== 20 || at[1] !== 12);
    }, 'the finger steers the ball');
    await fingers.up(1);
    const shown = await waitUntil(() => page.evaluate(() =>
      !!document.getElementById('MessageDlg')?.open), 45000);
    const seen = (Date.now() - started) / 1000;
    assert.ok(shown, 'the result box within 45 s');
    console.error(`result box ${seen} s after the tap on Start was sent`);
    assertWholeGame(await measuredFigures((e) => page.evaluate(e)), seen);
  } finally {
    await browser.close();
    await server.close();
  }
});
