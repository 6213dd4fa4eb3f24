// A gamepad of the standard mapping that the tests control, in place of the browser's: no
// engine offers its driver one. It runs before the page's own scripts. window.testPad
// connects and loses pads, presses buttons and moves the left stick, and counts how often the
// page reads the pads, how many frames the page has had and how many listeners it has for
// pads coming and going.
(function () {
  'use strict';
  var slots = [];
  var reads = 0;
  var frames = 0;
  var listeners = [];

  function pad(index) {
    var buttons = [];
    for (var i = 0; i < 17; i++) buttons.push({ pressed: false, touched: false, value: 0 });
    return { id: 'Torvimo test pad (STANDARD GAMEPAD)', index: index, mapping: 'standard',
      connected: true, timestamp: 0, axes: [0, 0, 0, 0], buttons: buttons, vibrationActuator: null };
  }

  function announce(type, gamepad) {
    var event = new Event(type);
    Object.defineProperty(event, 'gamepad', { value: gamepad });
    window.dispatchEvent(event);
  }

  // A browser with a listener for pads polls its devices; the test sees who listens.
  ['addEventListener', 'removeEventListener'].forEach(function (name) {
    var original = window[name];
    window[name] = function (type, listener) {
      if (/^gamepad/.test(type)) {
        var at = listeners.findIndex(function (l) { return l.type === type && l.listener === listener; });
        if (name === 'addEventListener' && at < 0) listeners.push({ type: type, listener: listener });
        if (name === 'removeEventListener' && at >= 0) listeners.splice(at, 1);
      }
      return original.apply(this || window, arguments);
    };
  });

  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: function () {
      reads++;
      return slots.slice();
    }
  });

  function frame() {
    frames++;
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  window.testPad = {
    connect: function (index) {
      slots[index] = pad(index);
      announce('gamepadconnected', slots[index]);
    },
    lose: function (index) {
      var gone = slots[index];
      gone.connected = false;
      slots[index] = null;
      announce('gamepaddisconnected', gone);
    },
    button: function (index, button, pressed) {
      var b = slots[index].buttons[button];
      b.pressed = b.touched = pressed;
      b.value = pressed ? 1 : 0;
      slots[index].timestamp = performance.now();
    },
    stick: function (index, x, y) {
      slots[index].axes[0] = x;
      slots[index].axes[1] = y;
      slots[index].timestamp = performance.now();
    },
    counts: function () {
      return { reads: reads, frames: frames, listeners: listeners.length };
    }
  };
})();
