// Gamepads of the standard mapping steer as they do on the desktop: the page hands every pad's
// d-pad, left stick, Start and A to the window's rule for pads, which holds the arrows and
// confirms. The pads are read once a frame, and only while one is connected: the browser has
// no events for their buttons.
//
// A browser that a page listens to for pads polls its devices many times a second whether a
// pad is there or not, at a cost in CPU that is no small part of a whole game's. So the page
// listens for pads only while one is connected or one could choose the default command: while
// a game is played with no pad connected nobody listens, and a pad that comes then is seen as
// soon as the default command can be chosen again.
mergeInto(LibraryManager.library, {
  $TorvimoPads: {
    // The buttons read, in the order of the bits the window takes: the d-pad's left, up,
    // right and down, then Start and A.
    buttons: [14, 12, 15, 13, 9, 0],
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
          if (TorvimoPads.listening && !TorvimoPads.polling && TorvimoPads.read())
            TorvimoPads.poll();
        });
    },

    // Hands the window every pad the browser shows; false when there is none.
    read: function () {
      var any = false;
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (var p = 0; p < pads.length; p++) {
        var pad = pads[p];
        if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
        var bits = 0;
        for (var i = 0; i < TorvimoPads.buttons.length; i++) {
          var button = pad.buttons[TorvimoPads.buttons[i]];
          if (button && button.pressed) bits |= 1 << i;
        }
        _torvimo_pad_read(pad.index, pad.axes[0] || 0, pad.axes[1] || 0, bits);
        any = true;
      }
      return any;
    },

    changed: function (event) {
      if (event.gamepad.mapping !== 'standard') return;
      _torvimo_pad_change(event.gamepad.index, event.type === 'gamepadconnected' ? 1 : 0);
      if (event.type === 'gamepadconnected' && !TorvimoPads.polling) TorvimoPads.poll();
    },

    poll: function () {
      TorvimoPads.polling = TorvimoPads.read();
      if (TorvimoPads.polling) requestAnimationFrame(TorvimoPads.poll);
      else TorvimoPads.listen();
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
