"""Debian's chromium, headless, driven over the DevTools protocol with Debian's websocket
client: real key and mouse events into the page, screenshots of what it shows, and a local
web server for the page. Every wait is bounded, and the browser, with every process it
started, is killed when it is closed or when the script ends."""

import atexit
import base64
import functools
import http.server
import itertools
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import websocket

CHROMIUM = "/usr/bin/chromium"
CONVERT = "/usr/bin/convert"

# Flags for a browser that talks to nothing but the page under test.
FLAGS = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--no-default-browser-check", "--remote-debugging-port=0"]

# The view the page is made for: menu bar and playfield fit in it.
VIEW_W, VIEW_H = 640, 480

# Keys by their DOM key name: (key, code, Windows virtual-key code, text when typed).
KEYS = {
    "F2": ("F2", "F2", 113, ""),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, ""),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, ""),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, ""),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, ""),
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, ""),
    "Alt": ("Alt", "AltLeft", 18, ""),
    "Control": ("Control", "ControlLeft", 17, ""),
    "Shift": ("Shift", "ShiftLeft", 16, ""),
    "s": ("s", "KeyS", 83, "s"),
    "F10": ("F10", "F10", 121, ""),
}
# The protocol's modifier bits, by the modifier key's name.
MODIFIERS = {"Alt": 1, "Control": 2, "Shift": 8}


class ProtocolError(RuntimeError):
    pass


class Image:
    """A screenshot as 8-bit RGB pixels."""

    def __init__(self, png):
        ppm = subprocess.run([CONVERT, "png:-", "-depth", "8", "ppm:-"], input=png,
                             check=True, capture_output=True, timeout=30).stdout
        # The header that convert writes: "P6\nW H\n255\n".
        magic, size, maximum, self.data = ppm.split(b"\n", 3)
        assert magic == b"P6" and maximum == b"255", "unexpected image format"
        self.width, self.height = (int(v) for v in size.split())

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def colors(self):
        """The set of colours in the image."""
        return {tuple(self.data[i:i + 3]) for i in range(0, len(self.data), 3)}

    def count(self, color):
        return sum(1 for i in range(0, len(self.data), 3) if tuple(self.data[i:i + 3]) == color)

    def mask(self, color, left=0, top=0, width=None, height=None):
        """The rows of an area as strings: "#" where the colour is, "." elsewhere."""
        width = self.width - left if width is None else width
        height = self.height - top if height is None else height
        return ["".join("#" if self.pixel(x, y) == color else "."
                        for x in range(left, left + width))
                for y in range(top, top + height)]

    def columns(self, color):
        return sorted({(i // 3) % self.width for i in range(0, len(self.data), 3)
                       if tuple(self.data[i:i + 3]) == color})

    def rows(self, color):
        return sorted({(i // 3) // self.width for i in range(0, len(self.data), 3)
                       if tuple(self.data[i:i + 3]) == color})


def wait_until(predicate, timeout, interval=0.02):
    """The predicate's first true value within timeout seconds, else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def _exit_on_terminate():
    """A terminated script (a test's time limit) still ends its browsers on the way out."""
    if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))


class Browser:
    """One headless chromium with a fresh profile, and the one connection to it."""

    def __init__(self, args=(), timeout=120):
        _exit_on_terminate()
        self.profile = tempfile.TemporaryDirectory(prefix="torvimo-chromium-")
        self.log = open(os.path.join(self.profile.name, "stderr.log"), "w+b")
        self.process = subprocess.Popen(
            [CHROMIUM, *FLAGS, f"--user-data-dir={self.profile.name}", *args, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log,
            start_new_session=True)
        atexit.register(self.close)
        self.ids = itertools.count(1)
        self.events = []
        self.ws = None
        try:
            port, path = self._endpoint(timeout)
            self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=timeout,
                                                  suppress_origin=True)
        except BaseException:
            self.close()
            raise

    def _endpoint(self, timeout):
        """The port and path the browser listens on, from the file it writes them to."""
        active = os.path.join(self.profile.name, "DevToolsActivePort")

        def written():
            if self.process.poll() is not None or not os.path.exists(active):
                return None
            with open(active) as lines:
                return lines.read().split()

        lines = wait_until(written, timeout)
        if not lines or len(lines) < 2:
            raise AssertionError(f"chromium did not open its DevTools port within {timeout} s"
                                 f" (exit {self.process.poll()}): {self.stderr()[-2000:]}")
        return int(lines[0]), lines[1]

    def stderr(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def pids(self):
        """The browser's process and every process below it."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
        found, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            found.append(pid)
            todo.extend(children.get(pid, []))
        return found

    def call(self, method, params=None, session=None, timeout=120):
        """Sends a command and returns its result; events that arrive meanwhile are kept."""
        message = {"id": next(self.ids), "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        end = time.monotonic() + timeout
        while True:
            reply = self._receive(end - time.monotonic())
            if reply is None:
                raise AssertionError(f"no answer to {method} within {timeout} s")
            if reply.get("id") == message["id"]:
                if "error" in reply:
                    raise ProtocolError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def _receive(self, timeout):
        """The next message, keeping events; None when none comes within timeout."""
        if timeout <= 0:
            return None
        self.ws.settimeout(timeout)
        try:
            reply = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None
        if "method" in reply:
            self.events.append(reply)
        return reply

    def wait_event(self, method, timeout, session=None, since=0):
        """The first event of that method from index since of the kept events, waiting up to
        timeout seconds for it; None if none came."""
        end = time.monotonic() + timeout
        while True:
            for event in self.events[since:]:
                if event["method"] == method and (session is None
                                                  or event.get("sessionId") == session):
                    return event
            since = len(self.events)
            if self._receive(end - time.monotonic()) is None and time.monotonic() >= end:
                return None

    def new_page(self, scale=1):
        """A tab, attached, with the view the page is made for at that device scale: the one
        the browser opened with, else a new one."""
        opened = [t["targetId"] for t in self.call("Target.getTargets")["targetInfos"]
                  if t["type"] == "page" and not t["attached"]]
        target = opened[0] if opened else self.call("Target.createTarget",
                                                    {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})
        return Page(self, target, session["sessionId"], scale)

    def close(self):
        """Ends the browser and every process it started; removes its profile."""
        if self.ws:
            try:
                self.ws.settimeout(5)
                self.ws.send(json.dumps({"id": next(self.ids), "method": "Browser.close"}))
            except (OSError, websocket.WebSocketException):
                pass
            self.ws.close()
            self.ws = None
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        # Whatever the browser left behind in its session goes too.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()
        self.profile.cleanup()


class Page:
    """One tab of the browser, for one session of the protocol."""

    def __init__(self, browser, target, session, scale):
        self.browser = browser
        self.target = target
        self.session = session
        self.scale = scale
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": scale,
                   "mobile": False})

    def call(self, method, params=None, timeout=120):
        return self.browser.call(method, params, self.session, timeout)

    def goto(self, url, ready=True, timeout=60):
        """Opens url; with ready, waits until the page says it is ready for keys."""
        since = len(self.browser.events)
        result = self.call("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise AssertionError(f"{url}: {result['errorText']}")
        if not self.browser.wait_event("Page.loadEventFired", timeout, self.session, since):
            raise AssertionError(f"{url} did not load within {timeout} s")
        if ready:
            self.wait_state("ready", timeout)

    def state(self):
        return self.evaluate("document.documentElement.dataset.state")

    def wait_state(self, state, timeout=60):
        if not wait_until(lambda: self.state() == state, timeout):
            raise AssertionError(f"the page never became {state!r} (it is {self.state()!r});"
                                 f" console: {self.console()}")

    def evaluate(self, expression, timeout=120):
        """The value of a JavaScript expression in the page."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def console(self):
        """What the page has said on its console and its errors, one line each."""
        lines = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            params = event["params"]
            if event["method"] == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value", a.get("description", "")))
                                      for a in params["args"]))
            elif event["method"] == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                lines.append(details.get("exception", {}).get("description", details["text"]))
            elif event["method"] == "Log.entryAdded":
                lines.append(f"{params['entry']['level']}: {params['entry']['text']}")
        return lines

    def rect(self, selector):
        """(x, y, width, height) of an element in CSS pixels of the view."""
        box = self.evaluate(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                            f".getBoundingClientRect();"
                            f" return [r.x, r.y, r.width, r.height]; }})()")
        return tuple(box)

    def shot(self, clip=None):
        """A screenshot of the view, or of clip (x, y, width, height in CSS pixels), in device
        pixels."""
        params = {"format": "png"}
        if clip:
            x, y, width, height = clip
            params["clip"] = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        data = self.call("Page.captureScreenshot", params)["data"]
        return Image(base64.b64decode(data))

    def _key_event(self, kind, name, modifiers, repeat=False):
        key, code, vk, text = KEYS[name]
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "modifiers": modifiers, "autoRepeat": repeat}
        # A key with Ctrl or Alt types nothing.
        if kind == "keyDown" and text and not modifiers & (MODIFIERS["Alt"] | MODIFIERS["Control"]):
            params["text"] = params["unmodifiedText"] = text
        elif kind == "keyDown":
            params["type"] = "rawKeyDown"
        self.call("Input.dispatchKeyEvent", params)

    def down(self, name, modifiers=0, repeat=False):
        self._key_event("keyDown", name, modifiers, repeat)

    def up(self, name, modifiers=0):
        self._key_event("keyUp", name, modifiers)

    def key(self, combo):
        """Presses and releases a key, with its modifiers held around it: "F2",
        "Shift+F2", "Alt+s"."""
        *held, name = combo.split("+")
        modifiers = 0
        for modifier in held:
            modifiers |= MODIFIERS[modifier]
            self.down(modifier, modifiers)
        self.down(name, modifiers)
        self.up(name, modifiers)
        for modifier in reversed(held):
            modifiers &= ~MODIFIERS[modifier]
            self.up(modifier, modifiers)

    def hold(self, names, seconds, repeat_after=0.5, repeat_every=0.033):
        """Holds keys for seconds, as a keyboard does: each goes down, repeats itself after
        repeat_after seconds while held (never, with None), and comes up."""
        if isinstance(names, str):
            names = [names]
        for name in names:
            self.down(name)
        start = time.monotonic()
        next_repeat = start + (seconds if repeat_after is None else repeat_after)
        while time.monotonic() < start + seconds:
            if time.monotonic() >= next_repeat:
                for name in names:
                    self.down(name, repeat=True)
                next_repeat += repeat_every
            time.sleep(min(0.005, max(0.0, start + seconds - time.monotonic())))
        for name in names:
            self.up(name)

    def click(self, x, y):
        """A left click at (x, y) in CSS pixels of the view."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": x, "y": y}
            if kind != "mouseMoved":
                params.update(button="left", clickCount=1)
            self.call("Input.dispatchMouseEvent", params)


class Server:
    """The files of a folder served on 127.0.0.1 on a free port, WebAssembly by its type."""

    def __init__(self, root):
        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".js": "text/javascript"})

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
