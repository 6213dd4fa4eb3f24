// Gamepads of the standard mapping steer as the arrow keys do: the d-pad and the left stick,
// past half way on an axis, hold the arrows (eight ways), and Start or A chooses the open
// box's OK, else the window's default command. The pads are read once a frame, and only
// while one is connected: the browser has no events for their buttons.
mergeInto(LibraryManager.library, {
  $TorvimoPads: {
    // The arrows the pads hold, by virtual-key code; the d-pad's buttons and the stick's
    // direction for each.
    arrows: [
      { key: 37, button: 14, axis: 0, sign: -1 },
      { key: 38, button: 12, axis: 1, sign: -1 },
      { key: 39, button: 15, axis: 0, sign: 1 },
      { key: 40, button: 13, axis: 1, sign: 1 }
    ],
    held: {},
    // Directions held when a pad came or went: they count again once let go.
    stale: {},
    confirmHeld: false,
    polling: false,

    pads: function () {
      var all = navigator.getGamepads ? navigator.getGamepads() : [];
      return Array.prototype.filter.call(all, function (pad) {
        return pad && pad.connected && pad.mapping === 'standard';
      });
    },

    read: function (pads) {
      var state = { held: {}, confirm: false };
      pads.forEach(function (pad) {
        var pressed = function (i) { return !!(pad.buttons[i] && pad.buttons[i].pressed); };
        TorvimoPads.arrows.forEach(function (arrow) {
          if (pressed(arrow.button) || (pad.axes[arrow.axis] || 0) * arrow.sign > 0.5)
            state.held[arrow.key] = true;
        });
        if (pressed(0) || pressed(9)) state.confirm = true;
      });
      return state;
    },

    changed: function () {
      var pads = TorvimoPads.pads();
      _torvimo_pad_release();
      TorvimoPads.held = {};
      TorvimoPads.stale = TorvimoPads.read(pads).held;
      if (pads.length && !TorvimoPads.polling) {
        TorvimoPads.polling = true;
        requestAnimationFrame(TorvimoPads.poll);
      }
    },

    poll: function () {
      var pads = TorvimoPads.pads();
      if (!pads.length) {
        TorvimoPads.polling = false;
        return;
      }
      var state = TorvimoPads.read(pads);
      var now = {};
      TorvimoPads.arrows.forEach(function (arrow) {
        var key = arrow.key;
        if (!state.held[key]) delete TorvimoPads.stale[key];
        now[key] = !!state.held[key] && !TorvimoPads.stale[key];
      });
      // Arrows let go before others go down, as fingers move from one to the next.
      TorvimoPads.arrows.forEach(function (arrow) {
        if (TorvimoPads.held[arrow.key] && !now[arrow.key]) _torvimo_pad_arrow(arrow.key, 0);
      });
      TorvimoPads.arrows.forEach(function (arrow) {
        if (now[arrow.key] && !TorvimoPads.held[arrow.key]) _torvimo_pad_arrow(arrow.key, 1);
      });
      TorvimoPads.held = now;
      if (state.confirm && !TorvimoPads.confirmHeld) {
        var box = document.getElementById('MessageDlg');
        if (box && box.open) box.querySelector('button').click();
        else _torvimo_pad_confirm();
      }
      TorvimoPads.confirmHeld = state.confirm;
      requestAnimationFrame(TorvimoPads.poll);
    }
  },

  torvimo_pads_watch__deps: ['$TorvimoPads'],
  torvimo_pads_watch: function () {
    window.addEventListener('gamepadconnected', TorvimoPads.changed);
    window.addEventListener('gamepaddisconnected', TorvimoPads.changed);
    // Pads the browser shows already.
    if (TorvimoPads.pads().length) TorvimoPads.changed();
  }
});
