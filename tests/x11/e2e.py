"""The built game under a real X server, driven with real key events and checked by the
pixels on the screen. Run under xvfb-run with the path of the game as the first argument:
the Linux program, or the Windows one (torvimo.exe), which then runs under Wine in a fresh
prefix of its own. Both get the same checks; where the Windows window differs (its frame,
its class name, its whole-number scaling) the difference is measured, not skipped.

GameLength and KeyFlood run the game with a tick counter (support/measured_main.cpp), built
beside the game, whose path is in TORVIMO_MEASURED: it prints the game's own length from Start
to the result and its frame ticks. They are the cases about time, on the real clock; the
others may be given the test build whose clock runs fast (tests/fast_clock_main.cpp)."""

import atexit
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "windows"))
import xwin  # noqa: E402

GAME = None
LIME = (0, 255, 0)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
FIELD_W, FIELD_H = 400, 250
# Columns of menu bar with no ink between two entries, at least: wider than any gap between
# the letters of one entry.
ENTRY_GAP = 5
# Seconds that a game's length measured from the outside, from the key press that starts
# it to its result box seen on the screen, may take beyond the game's own: Wine on a loaded
# machine has taken up to 0.45 s to take the key and show the box. A game held back by the
# input, as it was, took 36 s and more.
MEASURE_SLACK = 0.6


def is_ink(pixel):
    """Text on the light menu bar: dark pixels, antialiased edges included."""
    return sum(pixel) < 3 * 128


class Program:
    """How the game under test is started, and what its platform does differently."""

    def __init__(self, path, prefix=None, command=None):
        """path is the program; a Windows program runs in prefix, else in a fresh one, and
        is started by command (a Windows command line), else directly."""
        self.path = path
        self.windows = path.lower().endswith(".exe")
        self.prefix = prefix
        self.command = command or [path]
        self.dpi = 96
        if self.windows:
            if not self.prefix:
                import wineprefix
                self.prefix = wineprefix.Prefix().__enter__()
                atexit.register(self.prefix.close)
            # Wine moves the keyboard focus between its windows (to the result box and back)
            # by asking the window manager; without one the keys stay with the main window.
            self.start_window_manager()
            atexit.register(self.stop_window_manager)
        # X11 names a window's class after the desktop entry on Linux; Wine names it after
        # the program file.
        self.window_class = "torvimo.exe" if self.windows else "org.torvimo.Torvimo"
        # The toolkit puts every size of the icon theme but the 256-pixel one in the window's
        # X property; Wine puts the window's large and small icons there.
        self.icon_sizes = (16, 32) if self.windows else (16, 32, 48, 64, 128)

    def start_window_manager(self):
        self.window_manager = xwin.start_window_manager(["openbox", "--sm-disable"])

    def stop_window_manager(self):
        self.window_manager.kill()
        self.window_manager.wait()

    def device_scale(self, scale):
        """The playfield's scale on the screen for a screen scale. Windows rounds the
        screen's DPI to a whole factor, half up; on Linux a factor set by hand is taken as
        given."""
        if self.windows:
            return max(1, int(scale + 0.5))
        return scale

    def start(self, scale, runtime, args=(), env=None):
        """Starts the program with extra arguments and environment variables."""
        if not self.windows:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
                       **(env or {}))
            if scale != 1:
                env["QT_SCALE_FACTOR"] = str(scale)
            command = [self.path, *args]
        else:
            self.set_dpi(round(96 * scale))
            env = dict(self.prefix.env, **(env or {}))
            command = ["wine", *self.command, *args]
        return subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)

    def set_dpi(self, dpi):
        """The screen's DPI as Windows reports it, for the programs started next."""
        if dpi == self.dpi:
            return
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        self.prefix.run(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                         "/t", "REG_DWORD", "/d", str(dpi), "/f"], **quiet)
        self.ended()
        self.dpi = dpi

    def ended(self):
        """Waits until Wine has wound down, so that the next start reads the settings anew."""
        if self.windows:
            self.prefix.wait()

    def abandon(self):
        """Ends every program of a Windows program's prefix, Wine's own included, which
        holds on to the program's output; the command lines of those that ran."""
        if not self.windows:
            return []
        running = self.prefix.processes()
        subprocess.run(["wineserver", "-k"], env=self.prefix.env, timeout=30)
        return running


def default_program():
    """The program named on the command line, set up on first use."""
    global PROGRAM
    if PROGRAM is None:
        PROGRAM = Program(GAME)
    return PROGRAM


PROGRAM = None


class Torvimo:
    """One run of the game, its window and its playfield on the screen."""

    def __init__(self, scale=None, args=(), env=None, program=None):
        self.runtime = tempfile.TemporaryDirectory()
        self.program = program or default_program()
        # The playfield's size on the screen, in device pixels.
        self.scale = self.program.device_scale(scale or 1)
        self.field_w = round(FIELD_W * self.scale)
        self.field_h = round(FIELD_H * self.scale)
        # An X server can drop a connection that arrives just as another client leaves, as
        # the previous run of the game did: a start that could not reach it is tried again.
        for attempt in range(2):
            self.process = self.program.start(scale or 1, self.runtime.name, args, env)
            windows = self.find_window(60)
            if windows:
                break
            ended = self.process.poll()
            running = self.program.abandon()
            self.process.kill()
            _, err = self.process.communicate(timeout=30)
            dropped = (ended == 1 and b"cannot reach the X display" in err) or \
                ended == -signal.SIGPIPE
            if attempt == 0 and dropped:
                continue
            self.runtime.cleanup()
            raise AssertionError(f"the window did not appear (exit {ended}; still running: "
                                 f"{running}): {err.decode()}")
        self.window = windows[0]
        # Under a window manager the window is placed, and then given the keyboard, a moment
        # after it shows: its place is read once it has the keyboard.
        self.await_focus()
        self.placed = xwin.geometry(self.window)
        self.locate(self.placed)
        # Drawn, not only shown: the menu bar carries text.
        end = time.monotonic() + 60
        while not self.menu_entries(self.shot())[1]:
            if time.monotonic() > end:
                self.process.kill()
                raise AssertionError("the window was never drawn")
            time.sleep(0.1)

    def locate(self, geometry):
        """Takes the window's place on the screen, and the playfield's within it."""
        x, y, width, height = geometry
        self.x, self.y, self.width, self.height = x, y, width, height
        # The playfield is the bottom of the window's client area, below the menu bar.
        # Where the program draws its own frame (Windows), its edges are as wide on the left,
        # the right and the bottom.
        self.border = (width - self.field_w) // 2
        self.left = x + self.border
        self.top = y + height - self.border - self.field_h

    def find_window(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.process.poll() is None:
            windows = xwin.find_windows("Torvimo", 0.5)
            if windows:
                return windows
        return []

    def key(self, *keys):
        self.await_focus()
        xwin.xdotool("key", *keys)

    def hold(self, key, seconds):
        self.await_focus()
        xwin.xdotool("keydown", key)
        time.sleep(seconds)
        xwin.xdotool("keyup", key)

    def await_focus(self):
        """Under a window manager, waits until it has handed the keyboard to the program's
        newest window: the result box while it shows, else the main window."""
        if not self.program.windows:
            return
        boxes = [w for w in xwin.find_windows("Torvimo", 0.5) if w != self.window]
        window = boxes[-1] if boxes else self.window
        if not xwin.has_focus(window, 60):
            raise AssertionError(f"window {window} did not take the keyboard")

    def field(self):
        return self.left, self.top, self.field_w, self.field_h

    def first_frame(self, timeout=15.0, unlike=None):
        """A shot of the screen once a game's frame fills the playfield: a ball on it and
        nothing but the game's colours, and with unlike (the ball of a game before, whose last
        frame stays up until the next game's first shows), a ball elsewhere; else the last
        shot taken in timeout seconds. A loaded machine, or Wine, may take longer than a tick
        to show a frame after a key or a click, and Wine may show the window's surface before
        all of it has been copied."""
        end = time.monotonic() + timeout
        while True:
            shot = self.shot()
            colors = shot.colors(*self.field())
            shown = (LIME in colors and colors <= {BLACK, LIME, RED}
                     and (unlike is None or self.ball(shot) != unlike))
            if shown or time.monotonic() > end:
                return shot

    def describe(self, shot):
        """Where the window is and what its playfield shows, for a failure's message."""
        now = xwin.geometry(self.window)
        colors = sorted(shot.colors(*self.field()))[:8]
        return (f"window at {now} (at the start {self.placed}); "
                f"playfield colours {colors}")

    def shot(self):
        """The screen, with the playfield found where the window now is."""
        if not self.program.windows:
            return xwin.Shot()
        # Wine 8 can read the window's place off the window manager's frame while openbox
        # is still putting it around the window, before placing it: Wine then believes the
        # window at (0, 0), and moves it there at its next change of the window, such as
        # the redraw of the menu bar at Start. That move is Wine's, not the program's (the
        # program moves its window only before it first shows): the playfield is looked for
        # where the window is when the shot is taken.
        while True:
            before = xwin.geometry(self.window)
            shot = xwin.Shot()
            if xwin.geometry(self.window) == before:
                self.locate(before)
                return shot

    def ball(self, shot):
        """Columns and rows of the playfield that show lime."""
        cols = shot.columns(LIME, self.left, self.top, self.field_w, self.field_h)
        rows = [y for y in range(self.field_h)
                if any(shot.pixel(self.left + x, self.top + y) == LIME for x in cols)]
        return cols, rows

    def menu_entries(self, shot):
        """The rows of the menu bar's line of text, and the column spans [first, last] of its
        entries, told apart by the gaps between them."""
        inner = range(self.left + 2, self.left + self.field_w - 2)
        rows = []
        for y in range(self.top - 1, self.y - 1, -1):
            if any(is_ink(shot.pixel(x, y)) for x in inner):
                rows.append(y)
            elif rows:
                break
        spans = []
        for x in inner:
            if not any(is_ink(shot.pixel(x, y)) for y in rows):
                continue
            if spans and x - spans[-1][1] <= ENTRY_GAP:
                spans[-1][1] = x
            else:
                spans.append([x, x])
        return sorted(rows), spans

    def check_client(self, test, shot):
        """The client area is exactly the playfield: every pixel of it shows the field, the
        menu bar ends just above it, and a frame, where there is one, just beside it."""
        colors = shot.colors(*self.field())
        test.assertLessEqual(colors, {BLACK, LIME, RED},
                             f"the field fills the client area: {self.describe(shot)}")
        edges = [(self.left + x, self.top - 1) for x in range(self.field_w)]
        if self.border:
            edges += [(self.left - 1, self.top + y) for y in range(self.field_h)]
            edges += [(self.left + self.field_w, self.top + y) for y in range(self.field_h)]
            edges += [(self.left + x, self.top + self.field_h) for x in range(self.field_w)]
        else:
            test.assertEqual(self.width, self.field_w)
        test.assertNotIn(BLACK, {shot.pixel(x, y) for x, y in edges},
                         "the client area is no larger than the field")

    def close(self):
        """Asks the window to close as a window manager would; the exit status and output."""
        xwin.request_close(self.window)
        try:
            out, err = self.process.communicate(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.runtime.cleanup()
        self.program.ended()
        return self.process.returncode, out.decode(), err.decode()


def down_steers_after(test, game, key):
    """After key, Down still moves the ball off the row it started on: the arrows stayed
    with the game."""
    game.key(key)
    game.hold("Down", 0.2)
    moved = xwin.wait_until(lambda: game.ball(game.shot())[1][:1] != [12], 5)
    test.assertTrue(moved, "Down moved the ball")


class Steering(unittest.TestCase):
    def test_arrow_keys_move_and_wrap_the_ball(self):
        game = Torvimo()
        try:
            game.key("F2")
            shot = game.first_frame()
            game.check_client(self, shot)
            cols, rows = game.ball(shot)
            self.assertEqual((cols[0], cols[-1]), (20, 35), "ball at rest at (20, 12)")
            self.assertEqual((rows[0], rows[-1]), (12, 27))
            self.assertEqual(shot.count(RED, game.left, game.top, FIELD_W, FIELD_H) in (0, 208),
                             True)

            # Held past the server's auto-repeat delay: full speed to the right. Ten steps of
            # 2 take the ball from 20 to 130, and each tick at 20 keeps it on 10 modulo 20;
            # a tick that lost the key to an auto-repeat release would shift that.
            game.hold("Right", 1.0)
            lefts = []
            for _ in range(12):
                cols, rows = game.ball(game.shot())
                self.assertTrue(cols, "the ball is always on screen")
                self.assertEqual((rows[0], rows[-1]), (12, 27), "no vertical drift")
                split = cols[0] == 0 and cols[-1] == FIELD_W - 1
                left = min(c for c in cols if c > FIELD_W // 2) if split else cols[0]
                self.assertEqual(left % 20, 10, f"uneven acceleration: ball at {left}")
                lefts.append(left)
            moved = len(set(lefts)) > 1
            wrapped = any(b < a for a, b in zip(lefts, lefts[1:]))
            self.assertTrue(moved, f"ball did not move: {lefts}")
            self.assertTrue(wrapped, f"ball never wrapped: {lefts}")

            # A lone Alt must not turn the arrows to the menu bar.
            down_steers_after(self, game, "alt")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""), "closing mid-game ends cleanly")


class Modifiers(unittest.TestCase):
    def test_modified_f2_does_not_start_but_alt_s_does(self):
        game = Torvimo()
        try:
            for combo in ("shift+F2", "ctrl+F2", "alt+F2"):
                game.key(combo)
            time.sleep(0.3)
            shot = game.shot()
            # No game: the playfield was never drawn, so no black field and no ball.
            self.assertEqual(shot.count(LIME, game.left, game.top, FIELD_W, FIELD_H), 0)
            self.assertLess(shot.count(BLACK, game.left, game.top, FIELD_W, FIELD_H),
                            FIELD_W * FIELD_H // 2)
            game.key("alt+s")  # the access key of Start
            shot = game.first_frame()
            self.assertEqual(shot.count(LIME, *game.field()), 208, game.describe(shot))
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class Desktop(unittest.TestCase):
    def test_window_class_icon_placement_and_a_game(self):
        game = Torvimo()
        try:
            props = subprocess.run(["xprop", "-id", str(game.window), "WM_CLASS", "_NET_WM_ICON"],
                                   check=True, capture_output=True, text=True).stdout
            self.assertIn(f'"{game.program.window_class}"', props.splitlines()[0])
            # Every size of the icon that the program puts in the X property.
            for size in game.program.icon_sizes:
                self.assertIn(f"Icon ({size} x {size})", props, "icon sizes")
            # The whole window, frame included where it draws one, sits in the middle of the
            # screen, which has no panels here.
            shot = game.shot()
            x, y, width, height = game.placed
            self.assertLessEqual(abs(x + width / 2 - shot.width / 2), 1)
            self.assertLessEqual(abs(y + height / 2 - shot.height / 2), 1)
            game.key("F2")
            shot = game.first_frame()
            cols, rows = game.ball(shot)
            self.assertEqual((cols[0], cols[-1], rows[0], rows[-1]), (20, 35, 12, 27),
                             game.describe(shot))
            # Nor F10, the menu bar's key on Windows.
            down_steers_after(self, game, "F10")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


def glyphs(shot, rows, span):
    """The pieces of ink of a label, split at blank columns: (columns, rows) of each."""
    pieces, current = [], []
    for x in range(span[0], span[1] + 2):
        inked = [y for y in rows if is_ink(shot.pixel(x, y))] if x <= span[1] else []
        if inked:
            current.append((x, inked))
        elif current:
            pieces.append(current)
            current = []
    return pieces


def hollow_box(shot, piece):
    """Whether a piece of ink is the outline of a rectangle with nothing inside: what a font
    draws for a character it does not have."""
    xs = [x for x, _ in piece]
    ys = sorted({y for _, inked in piece for y in inked})
    left, right, top, bottom = xs[0], xs[-1], ys[0], ys[-1]
    if right - left < 2 or bottom - top < 2:
        return False
    for x in range(left, right + 1):
        for y in range(top, bottom + 1):
            edge = x in (left, right) or y in (top, bottom)
            if is_ink(shot.pixel(x, y)) != edge:
                return False
    return True


class MenuBar(unittest.TestCase):
    def test_seven_entries_a_japanese_label_in_real_glyphs_and_clicks(self):
        game = Torvimo()
        try:
            shot = game.shot()
            rows, entries = game.menu_entries(shot)
            self.assertEqual(len(entries), 7, f"entries at columns {entries}")
            # "   残り時間:", the sixth entry: four characters and a colon, each drawn from a
            # font that has it.
            pieces = glyphs(shot, rows, entries[5])
            wide = [p for p in pieces if len(p) >= 5]
            self.assertGreaterEqual(len(wide), 3, "the label shows its characters")
            boxes = [p[0][0] - game.left for p in pieces if hollow_box(shot, p)]
            self.assertEqual(boxes, [], "characters drawn as empty boxes")

            # A click on a label does nothing; a click on Start starts a game, and Start,
            # disabled while the game runs, does not start it again.
            def click(entry):
                xwin.xdotool("mousemove", str((entry[0] + entry[1]) // 2),
                             str((rows[0] + rows[-1]) // 2), "click", "1")
                time.sleep(0.3)

            click(entries[1])
            field = (game.left, game.top, game.field_w, game.field_h)
            self.assertEqual(game.shot().count(LIME, *field), 0, "the label started a game")
            click(entries[0])
            shot = game.first_frame()
            self.assertEqual(shot.count(LIME, *field), 208,
                             f"Start started a game: {game.describe(shot)}")
            game.hold("Right", 0.3)
            click(entries[0])
            cols, _ = game.ball(game.shot())
            self.assertNotEqual(cols[0], 20, "the disabled Start restarted the game")
            # and the arrow keys still steer: the click did not leave them to the menu bar.
            # A loaded machine may hand the key on late: wait for the ball to move.
            game.hold("Down", 0.3)
            self.assertTrue(xwin.wait_until(lambda: game.ball(game.shot())[1][0] != 12, 5),
                            "Down did not move the ball")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class HiDpi(unittest.TestCase):
    def check_scaled(self, scale):
        game = Torvimo(scale)
        try:
            game.key("F2")
            shot = game.first_frame()
            game.check_client(self, shot)
            cols, rows = game.ball(shot)
            scale = game.scale
            self.assertEqual((cols[0], rows[0]), (round(20 * scale), round(12 * scale)))
            self.assertEqual(len(cols), round(16 * scale))
            # Scaled by whole pixels: nothing but the three colours of the game, no blend.
            colors = shot.colors(*game.field())
            self.assertLessEqual(colors, {BLACK, LIME, RED})
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))

    def test_double_scale_replicates_pixels(self):
        self.check_scaled(2)

    def test_fractional_scale_never_blends(self):
        self.check_scaled(1.5)


def wait_for_box(game, timeout):
    """The id of the result box once it shows, and the seconds waited for it."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        others = [w for w in xwin.find_windows("Torvimo", 0.5) if w != game.window]
        if others:
            return others[0], time.monotonic() - start
        time.sleep(0.1)
    raise AssertionError(f"no result box within {timeout} s")


class FullGame(unittest.TestCase):
    def test_two_games_end_with_the_result_box(self):
        game = Torvimo()
        try:
            game.key("F2")
            game.hold("Right", 0.4)
            box, waited = wait_for_box(game, 45)
            print(f"\nfirst game: result box {waited:.2f} s after Start", file=sys.stderr)

            # The box sits centred on the screen, and the last frame stays behind it.
            shot = game.shot()
            bx, by, bw, bh = xwin.geometry(box)
            self.assertLessEqual(abs((bx + bw // 2) - shot.width // 2), 1)
            self.assertLessEqual(abs((by + bh // 2) - shot.height // 2), 1)
            field = shot.count(BLACK, game.left, game.top, FIELD_W, FIELD_H)
            self.assertGreater(field, FIELD_W * FIELD_H // 2)

            # Return closes it; the ball has stopped; F2 starts a fresh game.
            game.key("Return")
            closed = xwin.wait_until(
                lambda: not [w for w in xwin.find_windows("Torvimo") if w != game.window], 10)
            self.assertTrue(closed, "Return closed the box")
            before = game.ball(game.shot())
            time.sleep(0.3)
            self.assertEqual(game.ball(game.shot()), before, "no tick runs after the game")
            game.key("F2")
            cols, rows = game.ball(game.first_frame(unlike=before))
            self.assertEqual((cols[0], rows[0]), (20, 12), "the next game starts at rest")

            # Closing the main window while the box is open ends the program cleanly.
            wait_for_box(game, 45)
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


def steer_a_little(game):
    game.hold("Right", 0.4)
    game.hold("Down", 0.4)


def wait_for_timed_box(game, started, meanwhile=None):
    """The result box of a game on the real clock, looked for until a minute after started
    ([] if none came), and the seconds from started until it showed. It is looked for twice a
    second until the game is nearly over, then every few hundredths: its end is seen as
    precisely, and the search does not take the processors from the game it times.
    meanwhile(), if given, runs about every 50 ms until then."""
    box = []
    while not box and time.monotonic() - started < 60:
        look = time.monotonic() + (0.5 if time.monotonic() - started < 29 else 0.02)
        while True:
            if meanwhile:
                meanwhile()
            left = look - time.monotonic()
            if left <= 0:
                break
            time.sleep(min(left, 0.05))
        box = [w for w in xwin.find_windows("Torvimo", 0.5) if w != game.window]
    return box, time.monotonic() - started


def check_timed_end(test, box, length, since):
    """The box of a game on the real clock came 30 s after since, as the screen shows it:
    the delivery of what started the game and the showing of the box add to the game."""
    print(f"\nthe result box showed {length:.2f} s after {since}", file=sys.stderr)
    test.assertTrue(box, "the game ended within a minute")
    test.assertGreaterEqual(length, 29.9)
    test.assertLessEqual(length, 30.1 + MEASURE_SLACK)


def measured_figures(test, rc, out, err):
    """What a game with a tick counter printed once closed, checked: a clean close and 30.0 s
    by the game's own clock."""
    test.assertEqual((rc, err), (0, ""))
    print(f"the game's own figures: {out.strip()}", file=sys.stderr)
    figures = dict(field.split("=") for field in out.split() if "=" in field)
    test.assertIn("game_seconds", figures, out)
    test.assertAlmostEqual(float(figures["game_seconds"]), 30.0, delta=0.1)
    return figures


def measured_game(test, during=None):
    """Plays one whole game on the real clock in the game with a tick counter, whose path is
    in TORVIMO_MEASURED: F2, then during(game) (by default the arrows steer a little), then
    the result box waited for, then what during returned is called (say, to stop a flood of
    keys). Checks the game's length and returns its own figures."""
    measured = os.environ.get("TORVIMO_MEASURED")
    test.assertTrue(measured and os.path.exists(measured),
                    "TORVIMO_MEASURED names the game with a tick counter")
    game = Torvimo(program=Program(measured))
    after = None
    try:
        game.key("F2")
        started = time.monotonic()
        after = during(game) if during else steer_a_little(game)
        box, length = wait_for_timed_box(game, started)
        if after:
            after()
            after = None
        check_timed_end(test, box, length, "F2")
    finally:
        if after:
            after()
        rc, out, err = game.close()
    return measured_figures(test, rc, out, err)


class GameLength(unittest.TestCase):
    def test_a_quiet_game_lasts_thirty_seconds_and_a_thousand_ticks(self):
        """On the real clock: 30.0 s from Start to the result by the game's own clock, and a
        frame tick every 30 ms of it (1000, one may fall just past the end)."""
        figures = measured_game(self)
        self.assertGreaterEqual(int(figures["frame_ticks"]), 999)
        self.assertLessEqual(int(figures["frame_ticks"]), 1001)


class KeyFlood(unittest.TestCase):
    def test_game_lasts_thirty_seconds_however_many_keys_come(self):
        """A player hammering the arrow keys, some 2,000 key events a second, neither
        stretches nor shortens the game: the result comes 30.0 s after Start, to a tenth of a
        second by the game's own clock, and the box shows 30 s after the key press."""
        rates = []

        def flood(game):
            flood = xwin.KeyFlood(["Left", "Right", "Up", "Down"], 2000)
            return lambda: rates.append(flood.stop())

        measured_game(self, flood)
        print(f"under {rates[0]:.0f} key events a second", file=sys.stderr)
        self.assertGreater(rates[0], 1800, "the flood kept up its rate")


if __name__ == "__main__":
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
