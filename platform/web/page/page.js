// Loads the game into the page, and turns a browser without WebAssembly, a failed load or an
// error thrown by the program into one line in the page; the console gets the details.
'use strict';
(function () {
  var root = document.documentElement;
  var loader = document.currentScript;

  function fail(message, details) {
    if (details !== undefined) console.error(details);
    if (root.dataset.state === 'failed') return;
    root.dataset.state = 'failed';
    var line = document.getElementById('failure');
    line.textContent = message;
    line.hidden = false;
  }

  function stopped(details) {
    fail(root.dataset.state === 'ready'
      ? 'Torvimo stopped after an error; reload the page to play again.'
      : 'Torvimo could not be loaded.', details);
  }

  window.addEventListener('error', function (event) {
    stopped(event.error !== undefined && event.error !== null ? event.error : event.message);
  });
  window.addEventListener('unhandledrejection', function (event) {
    // The program leaves main by throwing "unwind", which keeps its run-time alive: the
    // game goes on with the page's events.
    if (event.reason === 'unwind') {
      event.preventDefault();
      return;
    }
    stopped(event.reason);
  });

  var wasm = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  if (!wasm)
    fail('Torvimo needs WebAssembly, which this browser does not offer or has switched off.');

  // The served page has a worker keep its files, to play offline after one visit; it starts
  // once the page has loaded, so as not to hold up the game. A browser that offers no
  // worker, or refuses it (no storage, file://), plays on without.
  var worker = loader && loader.dataset.worker;
  if (worker)
    window.addEventListener('load', function () {
      try {
        navigator.serviceWorker.register(worker).catch(function (error) { console.warn(error); });
      } catch (error) {
        console.warn(error);
      }
    });

  // The program's script finds its settings here; the one-file page puts its .wasm here.
  window.Module = {};

  // The served page loads the game's script from here; the single-file page carries it next.
  var game = loader && loader.dataset.game;
  if (!wasm || !game) return;
  var script = document.createElement('script');
  script.src = game;
  script.addEventListener('error', function () {
    fail('Torvimo could not be loaded.', 'cannot load ' + game);
  });
  document.body.appendChild(script);
})();
