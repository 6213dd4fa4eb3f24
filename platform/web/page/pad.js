// The touch pad: on a phone or a tablet, a direction pad and a Start beside the playfield,
// which fills what the screen has left. A finger on a direction holds its arrow key, as a
// key held on a keyboard does; Start chooses the menu's Start, or the result box's OK, and is
// greyed as the menu's Start is. Both reach the window as a gamepad does (Module.hold and
// Module.confirm, once the game is loaded). A desktop with a mouse never shows it, and its
// page stays as it was. Every browser with touch and WebAssembly reads this script's syntax;
// one without WebAssembly has said so before it.
'use strict';
const TorvimoPad = {
  // The arrow keys by their bit in a set of held directions; the window knows the key of
  // bit i by its virtual-key code, 37 + i.
  keys: ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'],

  // The directions a finger at (x, y) holds on a pad of size x size at (left, top), as bits:
  // the pad is three cells by three, its middle holds nothing, a corner holds its two
  // directions. A finger that slid beyond the pad still holds the outer cells' directions,
  // until it is more than a cell away from the pad, where it has left it.
  held(x, y, left, top, size) {
    const cell = size / 3;
    const dx = x - left - size / 2;
    const dy = y - top - size / 2;
    if (Math.abs(dx) > 2.5 * cell || Math.abs(dy) > 2.5 * cell) return 0;
    return (dx < -cell / 2) | (dy < -cell / 2) << 1 | (dx > cell / 2) << 2 | (dy > cell / 2) << 3;
  },

  // The key events that take the held set from before to after: a key goes up only when no
  // finger holds it any more, and keys go up before others go down.
  changes(before, after) {
    const events = [];
    for (const [type, bits] of [['keyup', before & ~after], ['keydown', after & ~before]])
      TorvimoPad.keys.forEach((key, i) => { if (bits >> i & 1) events.push([type, key]); });
    return events;
  }
};

(() => {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  const touch = () => root.dataset.touch !== undefined;
  const pad = document.createElement('div');
  const start = document.createElement('div');
  // Each finger that started on the pad, by its identifier: the directions it holds.
  const fingers = new Map();
  let down = 0;
  let landscape = innerWidth > innerHeight;
  const resized = new ResizeObserver(() => layout());
  // The menu bar comes with the program, and its height (its entries' captions, its font once
  // loaded) decides the rest. On a touch screen, until it is there, whatever comes into the
  // page may be it; from then on its own changes of size come through its ResizeObserver, and
  // nothing watches the page's other changes (the clock's caption each second). A page never
  // on a touch screen watches nothing.
  const added = new MutationObserver(() => layout());
  let laidOut = '';

  function update() {
    let after = 0;
    fingers.forEach((bits) => { after |= bits; });
    for (const [type, key] of TorvimoPad.changes(down, after))
      window.Module?.hold?.(37 + TorvimoPad.keys.indexOf(key), type === 'keydown' ? 1 : 0);
    down = after;
  }

  function letGo() {
    fingers.clear();
    update();
  }

  function track(event) {
    event.preventDefault();
    const box = pad.getBoundingClientRect();
    for (const finger of event.changedTouches) {
      if (/end|cancel/.test(event.type)) fingers.delete(finger.identifier);
      else if (event.type === 'touchstart' || fingers.has(finger.identifier))
        fingers.set(finger.identifier,
          TorvimoPad.held(finger.clientX, finger.clientY, box.left, box.top, box.width));
    }
    update();
  }

  function choose(event) {
    event.preventDefault();
    if (start.getAttribute('aria-disabled') !== 'true') window.Module?.confirm?.();
  }

  // Lays the page out for the screen: the menu bar across the top, and below it the
  // playfield as large as fits, with the pad and Start under it or on either side of it,
  // whichever leaves the playfield larger.
  function layout() {
    const menu = touch() && document.querySelector('.menubar');
    if (!menu) return;
    added.disconnect();
    resized.observe(menu);
    const ratio = devicePixelRatio;
    const margin = 8;
    const width = innerWidth;
    const top = menu.getBoundingClientRect().bottom;
    const height = innerHeight - top;
    const fit = (most, pad) => Math.max(138, Math.min(most, 200, pad));
    const under = fit(width * 0.45, height * 0.35);
    const beside = fit(width * 0.2, height - 2 * margin);
    const underWidth = Math.min(width - 2 * margin, (height - under - 3 * margin) * 1.6);
    const besideWidth = Math.min(width - 2 * beside - 4 * margin, (height - 2 * margin) * 1.6);
    const side = besideWidth > underWidth;
    const size = side ? beside : under;
    // The playfield's box on whole device pixels, and exact in the browser's layout units
    // (64ths of a CSS pixel), which would otherwise leave its last row or column unpainted.
    // Each playfield pixel a whole number of device pixels where that costs at most a tenth
    // of the width, else nearest-neighbour.
    const exact = (css) => [css * ratio, css * 64].every((v) => Math.abs(v - Math.round(v)) < 1e-6);
    // A screen of an odd ratio may have no such place: then the nearest CSS pixel.
    const snap = (css) => {
      for (let x = Math.round(css); x < css + 64; x++) if (exact(x)) return x;
      return Math.round(css);
    };
    const most = Math.floor((side ? besideWidth : underWidth) * ratio);
    let pixels = most - most % 400;
    const fits = (pixels) => exact(pixels / ratio) && exact(Math.round(pixels * 0.625) / ratio);
    if (pixels < most * 0.9 || !fits(pixels))
      for (pixels = most; pixels > most - 400 && !fits(pixels); pixels--);
    const fw = pixels / ratio;
    const fh = Math.round(pixels * 0.625) / ratio;
    const fx = snap((width - fw) / 2);
    const fy = snap(side ? top + (height - fh) / 2 : top + margin);
    const py = side ? top + (height - size) / 2 : (fy + fh + innerHeight - size) / 2;
    const ss = Math.max(56, Math.min(size / 2, 88));
    const sx = ((side ? fx + fw : size) + width - ss) / 2;
    const place = { fx, fy, fw, fh, pad: size, px: side ? fx - margin - size : margin, py, sx,
      sy: py + (size - ss) / 2, ss };
    // The page's style is worked out anew at each change of these, which only a change of the
    // screen or the menu bar brings, not every caption that changes.
    const text = JSON.stringify(place);
    if (text === laidOut) return;
    laidOut = text;
    for (const name in place) root.style.setProperty('--' + name, place[name] + 'px');
  }

  function touchMode() {
    if (touch()) return;
    root.dataset.touch = '';
    pad.hidden = start.hidden = false;
    added.observe(document.body, { childList: true, subtree: true });
    layout();
  }

  pad.className = 'pad';
  pad.hidden = start.hidden = true;
  pad.setAttribute('aria-hidden', 'true');
  for (const key of TorvimoPad.keys) pad.appendChild(document.createElement('i')).className = key;
  start.className = 'start';
  start.setAttribute('role', 'button');
  start.textContent = 'Start';
  document.body.append(pad, start);
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    pad.addEventListener(type, track, { passive: false });
  start.addEventListener('touchstart', choose, { passive: false });
  start.addEventListener('click', choose);

  // A page that loses the focus, goes out of sight or turns lets every direction go; the
  // fingers still on the pad hold nothing until they touch it again.
  addEventListener('blur', letGo);
  addEventListener('pagehide', letGo);
  document.addEventListener('visibilitychange', () => { if (document.hidden) letGo(); });
  addEventListener('resize', () => {
    if (landscape !== (landscape = innerWidth > innerHeight)) letGo();
    layout();
  });
  addEventListener('torvimocommand', (event) => {
    start.setAttribute('aria-disabled', String(!event.detail));
  });
  document.addEventListener('contextmenu', (event) => { if (touch()) event.preventDefault(); });
  addEventListener('touchstart', touchMode, { capture: true, passive: true });
  if (matchMedia('(pointer: coarse)').matches) touchMode();
})();
