"""The built game on Wayland with real keys and clicks, in a compositor that shows its output
in an X window: Weston, mutter (GNOME's) or KWin (Plasma's). A game plays; the result box
comes up with the keyboard, titled in full, over the game where the compositor places it
there; Return closes it and F2 right after starts the next game; the main window keeps its
size and place whatever maximises it. Then the cases of CASES, each under the compositors
where it applies. Run under xvfb-run with the compositor's name, the game's path and the path
of the game whose clock runs fast, which the cases that wait for a game's end play, on an X
screen larger than 1024 x 768."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import e2e  # noqa: E402
import xwin  # noqa: E402

GAME = None
FAST_GAME = None
COMPOSITOR = None
OUTPUT_W, OUTPUT_H = 1024, 768
GAME_SECONDS = 30
# A game's length on the fast clock (tests/fast_clock_main.cpp).
FAST_GAME_SECONDS = 6
# The cases that wait for the end of a game, played on the fast clock.
TO_THE_END = ("test_click_on_the_game_while_the_box_is_up", "test_minimised_when_time_runs_out",
              "test_result_box_title_place_and_return")
FIELD_COLOURS = {e2e.BLACK, e2e.LIME, e2e.RED}


def weston(runtime, socket):
    # Without animations: Weston's fade keeps a closed window holding the keyboard.
    config = os.path.join(runtime, "weston.ini")
    with open(config, "w") as out:
        out.write("[shell]\nanimation=none\nclose-animation=none\nfocus-animation=none\n")
    return ["weston", "--backend=x11-backend.so", f"--socket={socket}", "--idle-time=0",
            f"--width={OUTPUT_W}", f"--height={OUTPUT_H}", f"--config={config}",
            "--use-pixman"], {}


def mutter(runtime, socket):
    return (["dbus-run-session", "--", "mutter", "--nested", "--wayland", "--no-x11",
             f"--wayland-display={socket}"],
            {"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{OUTPUT_W}x{OUTPUT_H}"})


def kwin(runtime, socket):
    # The installed program carries a file capability that a confined machine refuses to
    # run; a plain copy has none. Its own platform plugin wants the name kwin_wayland.
    copy = os.path.join(runtime, "bin", "kwin_wayland")
    os.makedirs(os.path.dirname(copy))
    shutil.copy(shutil.which("kwin_wayland"), copy)
    return (["dbus-run-session", "--", copy, "--x11-display", os.environ["DISPLAY"],
             "--socket", socket], {"KWIN_COMPOSE": "Q"})


# The cases where a compositor once ended the program or left the player without the
# keyboard, each a test below, with the compositors where it applies: the toolkit draws the
# border, maximise button and all, under Weston and mutter; KWin draws its own, without one.
# Only KWin shows the box of a minimised game and lets a client bring a minimised window back:
# mutter keeps the box back with its parent, and Weston 10 has no xdg_activation_v1.
# A test not named here runs under every compositor.
CASES = {
    "test_maximise_button_twice_in_a_game": ("weston", "mutter"),
    "test_click_on_the_game_while_the_box_is_up": ("weston", "mutter", "kwin"),
    "test_minimised_when_time_runs_out": ("kwin",),
}

# What each compositor is asked and what it is held to:
# start: its command line and environment;
# server_side: it draws the window's border itself, else the toolkit does;
# places_box: it lets the program put the box over the game;
# maximise: how a player asks it to maximise the main window, which keeps its size;
# numbers_title: it numbers a window whose title another window has already ("Torvimo <2>").
COMPOSITORS = {
    "weston": dict(start=weston, panel=40, server_side=False, places_box=False,
                   maximise="button", numbers_title=False),
    "mutter": dict(start=mutter, server_side=False, places_box=False, maximise="super+Up",
                   numbers_title=False),
    "kwin": dict(start=kwin, server_side=True, places_box=True, maximise="double-click",
                 numbers_title=True),
}


def screen():
    return xwin.Shot()


def ball_on(shot):
    """(left, top) on the screen of the 16 x 16 lime ball in the compositor's output, or None.
    Lime elsewhere (the window icon) is not ball-sized."""
    pixels = set()
    stride = shot.width * 3
    lime = bytes(e2e.LIME)
    for y in range(OUTPUT_H):
        row = shot.data[y * stride:y * stride + OUTPUT_W * 3]
        found = row.find(lime)
        while found >= 0:
            if found % 3 == 0:
                pixels.add((found // 3, y))
            found = row.find(lime, found + 1)
    # Group touching pixels.
    groups = []
    while pixels:
        todo = [pixels.pop()]
        group = []
        while todo:
            x, y = todo.pop()
            group.append((x, y))
            for near in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if near in pixels:
                    pixels.remove(near)
                    todo.append(near)
        groups.append(group)
    for group in groups:
        xs = [p[0] for p in group]
        ys = [p[1] for p in group]
        if max(xs) - min(xs) == 15 and max(ys) - min(ys) == 15:
            return min(xs), min(ys)
    return None


def ink_columns(shot, rows, left, right):
    """Columns in [left, right) where a pixel of the rows stands out from the rows' commonest
    colour: text and symbols on a title bar."""
    counts = {}
    for y in rows:
        for x in range(left, right):
            pixel = shot.pixel(x, y)
            counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    return sorted({x for y in rows for x in range(left, right)
                   if sum(abs(a - b) for a, b in zip(shot.pixel(x, y), background)) > 90})


def runs(values, gap):
    """Runs of sorted numbers whose neighbours lie at most gap apart, as (first, last)."""
    found = []
    for v in values:
        if found and v - found[-1][1] <= gap:
            found[-1][1] = v
        else:
            found.append([v, v])
    return [tuple(r) for r in found]


def title_of(shot, left, right, top, bottom):
    """(first, last) column of the title text of the title bar whose window spans [left,
    right) and whose title bar's text lies in rows [top, bottom): the run of ink nearest the
    middle, with the runs right of it (a number the compositor adds, the buttons) and the
    row through the text's middle. The title bar's rows are the topmost rows with ink near
    the middle."""
    middle = (left + right) // 2
    ink_rows = [y for y in range(top, bottom) if ink_columns(shot, [y], middle - 30, middle + 30)]
    if not ink_rows:
        return None, [], None
    band = list(range(runs(ink_rows, 2)[0][0], runs(ink_rows, 2)[0][1] + 1))
    pieces = runs(ink_columns(shot, band, left, right), 3)
    title = min(pieces, key=lambda r: 0 if r[0] <= middle <= r[1] else
                min(abs(r[0] - middle), abs(r[1] - middle)))
    return title, [p for p in pieces if p[0] > title[1]], (band[0] + band[-1]) // 2


class Nested(unittest.TestCase):
    def setUp(self):
        if COMPOSITOR not in CASES.get(self._testMethodName, COMPOSITORS):
            self.skipTest(f"not a case under {COMPOSITOR}")
        self.kind = COMPOSITORS[COMPOSITOR]
        self.runtime = tempfile.mkdtemp(prefix="torvimo-wayland-")
        os.chmod(self.runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        socket = f"torvimo-test-{COMPOSITOR}-{os.getpid()}"
        command, extra = self.kind["start"](self.runtime, socket)
        env.update(extra)
        self.compositor_log = open(os.path.join(self.runtime, "compositor.log"), "w")
        self.game = None
        self.titled = 0
        # On a loaded machine KWin can end silently at start, before its socket opens. That is
        # none of the game's doing: a compositor that ends before it is up is started once
        # more, and what it said goes to the test's log.
        path = os.path.join(self.runtime, socket)
        for attempt in (1, 2):
            self.compositor = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                               stdout=self.compositor_log,
                                               stderr=subprocess.STDOUT, start_new_session=True)
            up = xwin.wait_until(lambda: self.compositor.poll() is not None or (
                os.path.exists(path) and self.output_shown()), 60)
            if self.compositor.poll() is None or attempt == 2:
                break
            print(f"{COMPOSITOR} ended ({self.compositor.returncode}) before it was up, "
                  f"started again: {self.compositor_tail()}", file=sys.stderr)
        self.assertTrue(up and self.compositor.poll() is None,
                        f"{COMPOSITOR} did not come up ({self.compositor.returncode}): "
                        f"{self.compositor_tail()}")
        # Keys reach the compositor once the pointer enters its window.
        xwin.xdotool("mousemove", str(OUTPUT_W + 50), str(OUTPUT_H + 50))
        xwin.xdotool("mousemove", str(OUTPUT_W // 2), str(OUTPUT_H - 20))
        game_env = {k: v for k, v in env.items() if k != "DISPLAY"}
        game_env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland",
                        WAYLAND_DEBUG="client")
        self.protocol = os.path.join(self.runtime, "client.log")
        fast = self._testMethodName in TO_THE_END
        self.game_seconds = FAST_GAME_SECONDS if fast else GAME_SECONDS
        with open(self.protocol, "w") as log:
            self.game = subprocess.Popen([FAST_GAME if fast else GAME], env=game_env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=log)

    def tearDown(self):
        for process in (self.game, self.compositor):
            if process and process.poll() is None:
                try:
                    os.killpg(process.pid, 15) if process is self.compositor else \
                        process.terminate()
                    process.wait(10)
                except (subprocess.TimeoutExpired, ProcessLookupError):
                    os.killpg(process.pid, 9) if process is self.compositor else process.kill()
                    process.wait()
        self.compositor_log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def output_shown(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                              text=True).stdout
        return f"{OUTPUT_W}x{OUTPUT_H}+0+0" in tree

    def compositor_tail(self):
        self.compositor_log.flush()
        with open(self.compositor_log.name) as log:
            return log.read()[-2000:]

    def alive(self, what):
        if self.game.poll() is not None:
            with open(self.protocol) as log:
                tail = log.read()[-3000:]
            self.fail(f"{what} ended the program ({self.game.returncode}): {tail}")

    def start_game(self, timeout):
        """Presses F2 until the ball shows at rest where a game starts; the playfield's
        top-left corner on the screen. The last press is kept in pressed."""
        def started():
            self.alive("starting")
            self.pressed = time.monotonic()
            xwin.xdotool("key", "F2")
            time.sleep(0.2)
            ball = ball_on(screen())
            return ball and (ball[0] - 20, ball[1] - 12)
        field = xwin.wait_until(started, timeout)
        self.titled = self.boxes_shown()
        return field

    def protocol_text(self):
        with open(self.protocol) as log:
            return log.read()

    def boxes_shown(self):
        """How many windows the program has titled since it started: the main window, then
        one result box at the end of every game."""
        return self.protocol_text().count('.set_title("Torvimo")')

    def border(self, left, top):
        """Centres of the buttons on the main window's title bar, left to right, with the
        playfield's top-left corner at (left, top): minimise, maximise where there is one,
        close."""
        _, buttons, row = title_of(screen(), left, left + e2e.FIELD_W, top - 90, top - 1)
        return [((first + last) // 2, row) for first, last in buttons]

    def click(self, x, y):
        xwin.xdotool("mousemove", str(x), str(y), "click", "1")

    def playing_at(self, left, top):
        """True while the whole playfield shows with its top-left corner at (left, top) and
        the ball at rest where a game starts: the window at its size and place."""
        self.alive("playing")
        shot = screen()
        return ball_on(shot) == (left + 20, top + 12) and \
            shot.colors(left, top, e2e.FIELD_W, e2e.FIELD_H) <= FIELD_COLOURS

    def await_box(self, started):
        """Waits for the result box of the game started at started, by the program's own
        word: its title set once more."""
        time.sleep(max(0.0, started + self.game_seconds - 2 - time.monotonic()))

        def shown():
            self.alive("the end of the game")
            return self.boxes_shown() > self.titled
        self.assertTrue(xwin.wait_until(shown, 20), "the result box came up")
        self.titled = self.boxes_shown()
        # Mapped and given the keyboard: the compositor answers within moments.
        time.sleep(1.5)

    def next_game_by_f2(self, left, top):
        """True once F2 alone, pressed again while nothing happens, starts a game in the
        window at its place: the keyboard is on the game without a click."""
        def started():
            self.alive("starting the next game")
            xwin.xdotool("key", "F2")
            return xwin.wait_until(lambda: ball_on(screen()) == (left + 20, top + 12), 1)
        return xwin.wait_until(started, 15)

    def test_maximise_button_twice_in_a_game(self):
        """The border's maximise button, clicked twice during a game: the window keeps its
        size and place, and the game goes on. Weston ended the program by the restore, and
        mutter made the window as large as the screen."""
        field = self.start_game(60)
        started = self.pressed
        self.assertTrue(field, "F2 started a game")
        left, top = field
        buttons = self.border(left, top)
        self.assertEqual(len(buttons), 3, f"minimise, maximise and close: {buttons}")
        for click in range(2):
            self.click(*buttons[1])
            # Time for the compositor's answer and the window's; the ball must show all along.
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                self.alive(f"maximise click {click + 1}")
                time.sleep(0.2)
            xwin.xdotool("mousemove", str(OUTPUT_W - 5), str(OUTPUT_H - 5))
            kept = xwin.wait_until(lambda: self.playing_at(left, top), 5)
            self.assertTrue(kept, f"after click {click + 1} the window kept its size and place")
        self.assertGreater(started + self.game_seconds, time.monotonic(), "still in the game")

    def test_click_on_the_game_while_the_box_is_up(self):
        """While the result box is up the player clicks the game, and where the toolkit draws
        the border also its maximise button: Return still closes the box and F2 right after
        starts the next game. Under mutter the click took the keyboard for good."""
        field = self.start_game(60)
        self.assertTrue(field, "F2 started a game")
        left, top = field
        buttons = self.border(left, top)
        self.await_box(self.pressed)
        self.click(left + e2e.FIELD_W // 2, top + e2e.FIELD_H // 2)
        time.sleep(1)
        if not self.kind["server_side"]:
            self.click(*buttons[1])
            time.sleep(2)
        self.alive("clicks while the box is up")
        xwin.xdotool("mousemove", str(OUTPUT_W - 5), str(OUTPUT_H - 5))
        xwin.xdotool("key", "Return")
        self.assertTrue(self.next_game_by_f2(left, top), "F2 after Return started a game")

    def test_minimised_when_time_runs_out(self):
        """The player minimises the game by its border and waits: the box comes up alone,
        Return closes it, and the game comes back with the keyboard, so F2 starts the next
        one. Under KWin the game stayed minimised with the keyboard nowhere."""
        field = self.start_game(60)
        self.assertTrue(field, "F2 started a game")
        left, top = field
        buttons = self.border(left, top)
        self.assertGreaterEqual(len(buttons), 2, f"minimise and close at least: {buttons}")
        self.click(*buttons[0])
        xwin.xdotool("mousemove", str(OUTPUT_W - 5), str(OUTPUT_H - 5))
        gone = xwin.wait_until(lambda: ball_on(screen()) is None, 5)
        self.assertTrue(gone, "the minimise button hid the game")
        self.await_box(self.pressed)
        xwin.xdotool("key", "Return")
        self.assertTrue(self.next_game_by_f2(left, top), "F2 after Return started a game")

    def test_plays_and_keeps_its_place(self):
        field = self.start_game(60)
        self.assertTrue(field, "F2 started a game with the ball at rest")
        left, top = field
        shot = screen()
        self.assertEqual(shot.colors(left, top, e2e.FIELD_W, e2e.FIELD_H) - FIELD_COLOURS,
                         set(), "the whole playfield shows")
        main_title, buttons, _ = title_of(shot, left, left + e2e.FIELD_W, top - 90, top - 1)
        self.assertIsNotNone(main_title, "the main window's title shows")
        if self.kind["server_side"]:
            self.assertEqual(len(buttons), 2, "only minimise and close beside the title")

        # A player's way to maximise: the window keeps its size and place.
        how = self.kind["maximise"]
        if how == "button":
            self.click(*self.border(left, top)[1])
        elif how == "double-click":
            xwin.xdotool("mousemove", str(left + e2e.FIELD_W // 2), str(top - 40), "click",
                         "--repeat", "2", "--delay", "80", "1")
        else:
            xwin.xdotool("key", how)
        # Time for the compositor's answer and the window's.
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            self.alive("maximising")
            time.sleep(0.2)
        xwin.xdotool("mousemove", str(OUTPUT_W - 5), str(OUTPUT_H - 5))
        self.assertTrue(xwin.wait_until(lambda: self.playing_at(left, top), 5),
                        "the window kept its size and place")

        # The arrows steer.
        xwin.xdotool("mousemove", str(left + 200), str(top + 125))
        xwin.xdotool("keydown", "Right")
        time.sleep(0.4)
        xwin.xdotool("keyup", "Right")
        steered = xwin.wait_until(lambda: ball_on(screen()) != (left + 20, top + 12), 5)
        self.assertTrue(steered, "the arrow steered")

        with open(self.protocol) as log:
            protocol = log.read()
        self.assertIn('set_app_id("org.torvimo.Torvimo")', protocol)

    def test_result_box_title_place_and_return(self):
        """The box comes up over the game where the compositor lets the program place it,
        titled in full; Return closes it and F2 right after starts the next game."""
        xwin.xdotool("mousemove", str(OUTPUT_W - 5), str(OUTPUT_H - 5))
        field = self.start_game(60)
        self.assertTrue(field, "F2 started a game with the ball at rest")
        left, top = field
        before = screen()
        main_title, _, _ = title_of(before, left, left + e2e.FIELD_W, top - 90, top - 1)
        self.assertIsNotNone(main_title, "the main window's title shows")

        def box_shown():
            self.alive("the end of the game")
            return self.box_area(before, screen(), left, top)
        self.assertTrue(xwin.wait_until(box_shown, self.game_seconds + 15),
                        "the result box showed")
        time.sleep(0.5)  # drawn whole
        shot = screen()
        box = self.box_area(before, shot, left, top)
        self.assertIsNotNone(box, "the result box stayed")
        bleft, btop, bright, bbottom = box
        if self.kind["places_box"]:
            inside = (left <= bleft and bright <= left + e2e.FIELD_W and top <= btop and
                      bbottom <= top + e2e.FIELD_H)
            self.assertTrue(inside, f"the box {box} over the playfield at {field}")
            self.assertLessEqual(abs((bleft + bright) - (2 * left + e2e.FIELD_W)), 6,
                                 "the box centred on the game")
        box_title, after, _ = title_of(shot, bleft, bright, btop, btop + 40)
        self.assertIsNotNone(box_title, "the box's title shows")
        self.assertLessEqual(abs((box_title[1] - box_title[0]) - (main_title[1] - main_title[0])),
                             3, f"the box's title {box_title} as wide as the window's {main_title}")
        # KWin numbers a window whose title another has, and a client cannot stop it; a
        # number follows the title closely, the buttons stand well apart.
        numbered = bool(after) and after[0][0] - box_title[1] <= 12
        self.assertEqual(numbered, self.kind["numbers_title"],
                         f"a number after the box's title {box_title}: {after}")

        # Return closes the box, and F2 a tenth of a second later, as a quick player presses
        # it, starts the next game: the keyboard is back on the game by then.
        xwin.xdotool("key", "Return")
        time.sleep(0.1)
        xwin.xdotool("key", "F2")
        restarted = xwin.wait_until(lambda: ball_on(screen()) == (left + 20, top + 12), 5)
        self.alive("closing the box")
        self.assertTrue(restarted, "F2 right after Return started a game")
        self.assertFalse(self.box_area(before, screen(), left, top), "the box closed")

    def box_area(self, before, shot, left, top):
        """(left, top, right, bottom) of what is new on the screen since before, beyond the
        main window's own changes: the menu bar and its border, which the window's colours
        and figures change, are left out; on the playfield all that is not its own colours."""
        changed = []
        window = (left - 12, top - 90, left + e2e.FIELD_W + 12, top + e2e.FIELD_H + 12)
        step = 2
        for y in range(self.kind.get("panel", 0), OUTPUT_H, step):
            for x in range(0, OUTPUT_W, step):
                pixel = shot.pixel(x, y)
                if left <= x < left + e2e.FIELD_W and top <= y < top + e2e.FIELD_H:
                    if pixel not in FIELD_COLOURS:
                        changed.append((x, y))
                elif not (window[0] <= x < window[2] and window[1] <= y < window[3]):
                    if sum(abs(a - b) for a, b in zip(pixel, before.pixel(x, y))) > 90:
                        changed.append((x, y))
        if len(changed) < 200:
            return None
        xs = [p[0] for p in changed]
        ys = [p[1] for p in changed]
        return min(xs), min(ys), max(xs) + step, max(ys) + step


if __name__ == "__main__":
    # A test stopped for its time still ends the compositor and the game.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    COMPOSITOR = sys.argv.pop(1)
    GAME = os.path.abspath(sys.argv.pop(1))
    FAST_GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
