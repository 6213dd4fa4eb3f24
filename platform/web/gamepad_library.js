// Gamepads of the standard mapping steer as the arrow keys do: the d-pad and the left stick,
// past half way on an axis, hold the arrows (eight ways), and Start or A confirms: the open
// box's OK, else the window's default command. The pads are read once a frame, and only
// while one is connected: the browser has no events for their buttons.
//
// A browser that a page listens to for pads polls its devices many times a second whether a
// pad is there or not, at a cost in CPU that is no small part of a whole game's. So the page
// listens for pads only while one is connected or one could choose the default command: while
// a game is played with no pad connected nobody listens, and a pad that comes then is seen as
// soon as the default command can be chosen again.
mergeInto(LibraryManager.library, {
  $TorvimoPads: {
    // Bit i stands for the arrow of virtual-key code 37 + i: left, up, right, down; these are
    // their d-pad buttons.
    buttons: [14, 12, 15, 13],
    // The arrows the window holds down for the pads.
    held: 0,
    // Arrows held when a pad came or went: they count again once let go.
    stale: 0,
    confirm: false,
    // Whether a pad is connected: the pads are read at every frame.
    polling: false,
    wanted: true,
    listening: false,

    // Listens for pads coming and going while they are wanted or one is connected, and not
    // otherwise. Pads the browser shows already count as come, once the program is done with
    // what it is doing: it may be here from the middle of a game's last tick.
    listen: function () {
      var on = TorvimoPads.wanted || TorvimoPads.polling;
      if (on === TorvimoPads.listening) return;
      TorvimoPads.listening = on;
      var change = on ? 'addEventListener' : 'removeEventListener';
      window[change]('gamepadconnected', TorvimoPads.changed);
      window[change]('gamepaddisconnected', TorvimoPads.changed);
      if (on)
        setTimeout(function () {
          if (TorvimoPads.listening && !TorvimoPads.polling && TorvimoPads.read().any)
            TorvimoPads.changed();
        });
    },

    read: function () {
      var state = { any: false, held: 0, confirm: false };
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (var p = 0; p < pads.length; p++) {
        var pad = pads[p];
        if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
        var pressed = function (i) { return !!(pad.buttons[i] && pad.buttons[i].pressed); };
        var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
        var stick = [x < -0.5, y < -0.5, x > 0.5, y > 0.5];
        for (var i = 0; i < 4; i++)
          if (stick[i] || pressed(TorvimoPads.buttons[i])) state.held |= 1 << i;
        state.any = true;
        state.confirm = state.confirm || pressed(0) || pressed(9);
      }
      return state;
    },

    changed: function () {
      var state = TorvimoPads.read();
      // Every arrow lets go, whatever holds it, as its key-up may never come.
      for (var i = 0; i < 4; i++) _torvimo_input_hold(37 + i, 0);
      TorvimoPads.held = 0;
      TorvimoPads.stale = state.held;
      if (state.any && !TorvimoPads.polling) {
        TorvimoPads.polling = true;
        requestAnimationFrame(TorvimoPads.poll);
      }
    },

    poll: function () {
      var state = TorvimoPads.read();
      TorvimoPads.polling = state.any;
      if (!state.any) {
        TorvimoPads.listen();
        return;
      }
      TorvimoPads.stale &= state.held;
      var now = state.held & ~TorvimoPads.stale;
      var was = TorvimoPads.held;
      TorvimoPads.held = now;
      // Arrows let go before others go down, as fingers move from one to the next.
      for (var i = 0; i < 4; i++)
        if (was & ~now & (1 << i)) _torvimo_input_hold(37 + i, 0);
      for (i = 0; i < 4; i++)
        if (now & ~was & (1 << i)) _torvimo_input_hold(37 + i, 1);
      if (state.confirm && !TorvimoPads.confirm) _torvimo_input_confirm();
      TorvimoPads.confirm = state.confirm;
      requestAnimationFrame(TorvimoPads.poll);
    }
  },

  torvimo_pads_watch__deps: ['$TorvimoPads'],
  torvimo_pads_watch: function () {
    addEventListener('torvimocommand', function (event) {
      TorvimoPads.wanted = event.detail;
      TorvimoPads.listen();
    });
    TorvimoPads.listen();
  }
});
