"""The web page of the game in Debian's chromium, headless, driven over the DevTools protocol
with real key and mouse events and checked by screenshots of what the page shows: the
checks of tests/x11/e2e.py, and what only a browser does (device scales, a hidden page,
file://, no WebAssembly). Run with the web build's folder as the first argument, then
unittest's selectors:

    /usr/bin/python3 tests/web/e2e.py build-web MenuBar Steering"""

import glob
import os
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, Server, wait_until  # noqa: E402

BUILD = None
LIME = (0, 255, 0)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
GAME_COLORS = {BLACK, LIME, RED}
FIELD_W, FIELD_H = 400, 250

# The ball as the desktop programs draw it: a disc 16 pixels across, 208 pixels in all.
DISC = [
    ".....######.....",
    "...##########...",
    "..############..",
    ".##############.",
    ".##############.",
    "################",
    "################",
    "################",
    "################",
    "################",
    "################",
    ".##############.",
    ".##############.",
    "..############..",
    "...##########...",
    ".....######.....",
]

ENTRIES = [("New1", "Start(F2)"), ("N1", "    Score:"), ("N01", "0"),
           ("HiScore1", "    HiScore:"), ("N02", "0"), ("K1", "   残り時間:"), ("N03", "30")]


def page_url_dir():
    return os.path.join(BUILD, "page")


class Game:
    """The page in a browser of its own, at a device scale, opened from the web build
    (served on 127.0.0.1) or from url."""

    def __init__(self, scale=1, url=None, args=()):
        self.browser = Browser(args)
        self.server = None
        try:
            if url is None:
                self.server = Server(page_url_dir())
                url = self.server.url + "index.html"
            self.page = self.browser.new_page(scale)
            self.page.goto(url)
            self.scale = scale
            self.field = self.page.rect("#Image1")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.server:
            self.server.close()
        self.browser.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # What the page shows.

    def shot(self):
        """The playfield as it shows on the screen, in device pixels."""
        return self.page.shot(self.field)

    def first_frame(self, timeout=10):
        """The playfield once a game's frame shows: a ball on it and nothing but the game's
        colours; else the last shot taken within timeout seconds."""
        end = time.monotonic() + timeout
        while True:
            shot = self.shot()
            colors = shot.colors()
            if (LIME in colors and colors <= GAME_COLORS) or time.monotonic() > end:
                return shot

    def ball(self, shot=None):
        """Columns and rows of the playfield, in its own pixels, that show lime."""
        shot = shot or self.shot()
        return (sorted({int(c / self.scale) for c in shot.columns(LIME)}),
                sorted({int(r / self.scale) for r in shot.rows(LIME)}))

    def text(self, id):
        return self.page.evaluate(f"document.getElementById({id!r}).textContent")

    def box(self):
        """The result box's text when it is open, else None."""
        return self.page.evaluate(
            "(() => { const box = document.getElementById('MessageDlg');"
            " return box && box.checkVisibility() ? box.innerText : null; })()")

    def entry_center(self, id):
        x, y, width, height = self.page.rect(f"#{id}")
        return x + width / 2, y + height / 2

    # What the player does.

    def click(self, id):
        self.page.click(*self.entry_center(id))

    def tap(self, key):
        """A short press: the ball's speed changes by one step or none, as a tick falls
        within it or not."""
        self.page.down(key)
        time.sleep(0.015)
        self.page.up(key)

    def creep(self, key, axis, timeout=20):
        """Taps key until the ball moves along axis (0 for x, 1 for y): a speed of one or two
        steps, which carries it slowly across the field."""
        start = self.ball()[axis][0]
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.tap(key)
            time.sleep(0.15)
            if self.ball()[axis][0] != start:
                return
        raise AssertionError(f"{key} never set the ball moving")


def left_edge(cols):
    """The ball's left edge from its columns, where the ball is split across the edges the
    left edge is that of its right-hand part."""
    if cols[0] == 0 and cols[-1] == FIELD_W - 1:
        return min(c for c in cols if c > FIELD_W // 2)
    return cols[0]


def down_steers_after(test, game, key):
    """After key, Down still moves the ball off the row it stood on: the arrows stayed with
    the game. Down is held until the ball moves, for up to five seconds: on a loaded machine
    a short press may fall between two ticks."""
    _, before = game.ball()
    game.page.key(key)
    game.page.down("ArrowDown")
    moved = wait_until(lambda: game.ball()[1][0] != before[0], 5)
    game.page.up("ArrowDown")
    test.assertTrue(moved, f"Down moved the ball after {key}")


class MenuBar(unittest.TestCase):
    def test_entries_in_order_with_their_captions_right_above_the_playfield(self):
        with Game() as game:
            entries = game.page.evaluate(
                "[...document.getElementById('MainMenu1').children].map(e =>"
                " [e.id, e.textContent, e.getAttribute('role')])")
            self.assertEqual([(id, text) for id, text, _ in entries], ENTRIES)
            self.assertEqual({role for *_, role in entries}, {"menuitem"})
            self.assertEqual(game.page.evaluate(
                "document.getElementById('MainMenu1').getAttribute('role')"), "menubar")
            self.assertEqual(game.page.evaluate(
                "[...document.querySelectorAll('#New1 u')].map(u => u.textContent)"), ["S"])
            # To a screen reader each value is named by its label's words.
            for id, words, value in (("N01", "Score", "0"), ("N02", "HiScore", "0"),
                                     ("N03", "残り時間", "30")):
                name = game.page.evaluate(
                    f"document.getElementById({id!r}).getAttribute('aria-label')") or ""
                self.assertIn(words, name, id)
                self.assertIn(value, name, id)
                if id == "N01":
                    self.assertNotIn("HiScore", name, id)

            # Left to right on one line, the leading blanks kept as spacing.
            rects = [game.page.rect(f"#{id}") for id, _ in ENTRIES]
            self.assertEqual(sorted(rects), rects, "entries left to right")
            self.assertEqual(len({round(y) for _, y, _, _ in rects}), 1, "one line")
            blanks = game.page.evaluate(
                "[...document.getElementById('MainMenu1').children].map(e => {"
                " const text = e.lastChild; const blanks = text.textContent.search(/\\S/);"
                " if (blanks < 1) return 0; const r = document.createRange();"
                " r.setStart(text, 0); r.setEnd(text, blanks);"
                " return r.getBoundingClientRect().width; })")
            for (id, caption), width in zip(ENTRIES, blanks):
                if caption.startswith(" "):
                    self.assertGreater(width, 6, f"{id}'s leading blanks take room")

            # The playfield, 400 x 250, right under the menu bar; both fit a 640 x 480 view.
            bar = game.page.rect("#MainMenu1")
            x, y, width, height = game.field
            self.assertEqual((width, height), (FIELD_W, FIELD_H))
            self.assertEqual(y, bar[1] + bar[3], "the playfield right under the menu bar")
            self.assertLessEqual(max(x + width, bar[0] + bar[2]), 640)
            self.assertLessEqual(y + height, 480)
            self.assertEqual(game.page.evaluate(
                "document.getElementById('Image1').getAttribute('aria-label')"), "Playfield")

    def test_clicks_on_labels_do_nothing_start_starts_once(self):
        with Game() as game:
            before = game.shot().colors()
            for id, _ in ENTRIES[1:]:
                game.click(id)
            time.sleep(0.3)
            self.assertNotIn(LIME, game.shot().colors(), "a label started a game")
            self.assertEqual(game.shot().colors(), before)
            game.click("New1")
            shot = game.first_frame()
            self.assertEqual(shot.count(LIME), 208, "Start started a game")
            self.assertEqual(game.page.evaluate(
                "document.getElementById('New1').getAttribute('aria-disabled')"), "true")
            game.page.hold("ArrowRight", 0.3)
            self.assertTrue(wait_until(lambda: game.text("N03") != "30", 3), "the clock runs")
            game.click("New1")
            time.sleep(0.2)
            cols, rows = game.ball()
            self.assertNotEqual((cols[0], rows[0]), (20, 12),
                                "the disabled Start restarted the game")
            self.assertNotEqual(game.text("N03"), "30", "the disabled Start restarted the clock")
            # and the arrow keys still steer: the click did not take them away.
            down_steers_after(self, game, "Escape")


class Modifiers(unittest.TestCase):
    def test_modified_f2_does_not_start_but_alt_s_does(self):
        with Game() as game:
            for combo in ("Shift+F2", "Control+F2", "Alt+F2"):
                game.page.key(combo)
            time.sleep(0.3)
            self.assertNotIn(LIME, game.shot().colors(), "a modified F2 started a game")
            self.assertEqual(game.page.evaluate(
                "document.getElementById('New1').getAttribute('aria-disabled')"), None)
            game.page.key("Alt+s")
            shot = game.first_frame()
            self.assertEqual(shot.count(LIME), 208, "Alt+S started a game")
            self.assertEqual(shot.mask(LIME, 20, 12, 16, 16), DISC)
            # A lone Alt, or F10, does not take the arrows away from the game.
            down_steers_after(self, game, "Alt")
            down_steers_after(self, game, "F10")


class Steering(unittest.TestCase):
    def test_arrows_accelerate_the_ball_which_keeps_its_speed_and_wraps(self):
        with Game() as game:
            game.page.key("F2")
            shot = game.first_frame()
            self.assertEqual(shot.colors() - GAME_COLORS, set())
            cols, rows = game.ball(shot)
            self.assertEqual((cols[0], cols[-1], rows[0], rows[-1]), (20, 35, 12, 27),
                             "the ball at rest at (20, 12)")
            self.assertEqual(shot.mask(LIME, 20, 12, 16, 16), DISC)
            self.assertIn(shot.count(RED), (0, 208), "a whole target or none")

            # Held past the repeat delay: full speed to the right. Ten steps of 2 take the
            # ball from 20 to 130, and each tick at 20 keeps it on 10 modulo 20; a tick that
            # lost the key to a repeat would shift that. Released, it keeps going.
            game.page.hold("ArrowRight", 1.0)
            lefts = []
            for _ in range(12):
                cols, rows = game.ball()
                self.assertTrue(cols, "the ball is always on screen")
                self.assertEqual((rows[0], rows[-1]), (12, 27), "no vertical drift")
                left = left_edge(cols)
                self.assertEqual(left % 20, 10, f"uneven acceleration: ball at {left}")
                lefts.append(left)
            self.assertGreater(len(set(lefts)), 1, f"the ball kept its speed: {lefts}")
            self.assertTrue(any(b < a for a, b in zip(lefts, lefts[1:])),
                            f"the ball never wrapped: {lefts}")
            # Left takes the speed down through 0 to -20: still on 10 modulo 20.
            game.page.hold("ArrowLeft", 1.5)
            seen = [left_edge(game.ball()[0]) for _ in range(6)]
            self.assertEqual({s % 20 for s in seen}, {10}, seen)
            self.assertGreater(len(set(seen)), 1, seen)
            down_steers_after(self, game, "Alt")


class Scale(unittest.TestCase):
    """Every frame pixel-exact at any device scale: each playfield pixel a block of whole
    device pixels where the scale is whole, and no blended colour at all."""

    def check(self, scale):
        with Game(scale) as game:
            self.assertEqual(game.field[2:], (FIELD_W, FIELD_H))
            game.page.key("F2")
            shot = game.first_frame()
            self.assertEqual((shot.width, shot.height),
                             (round(FIELD_W * scale), round(FIELD_H * scale)))
            game.page.hold(["ArrowRight", "ArrowDown"], 0.4, repeat_after=None)
            for _ in range(8):
                shot = game.shot()
                self.assertLessEqual(shot.colors(), GAME_COLORS, f"blended at {scale}")
                if scale == int(scale):
                    self.check_blocks(shot, int(scale))

    def check_blocks(self, shot, scale):
        """Each playfield pixel is a square block of one colour, and the lime ones, taken
        one per block, are the desktop's discs."""
        for y in range(0, shot.height, scale):
            for x in range(0, shot.width, scale):
                block = {shot.pixel(x + i, y + j) for i in range(scale) for j in range(scale)}
                if len(block) != 1:
                    self.fail(f"device pixels at ({x}, {y}) split a playfield pixel: {block}")
        xs = [x // scale for x in shot.columns(LIME)]
        ys = [y // scale for y in shot.rows(LIME)]
        if xs[-1] - xs[0] == 15 and ys[-1] - ys[0] == 15:
            mask = ["".join("#" if shot.pixel((xs[0] + i) * scale, (ys[0] + j) * scale) == LIME
                            else "." for i in range(16)) for j in range(16)]
            self.assertEqual(mask, DISC)

    def test_scale_1(self):
        self.check(1)

    def test_scale_2(self):
        self.check(2)

    def test_scale_1_5(self):
        self.check(1.5)


def wait_box(game, timeout):
    """The result box's text once it shows, and the seconds waited for it."""
    start = time.monotonic()
    text = wait_until(game.box, timeout, 0.05)
    if not text:
        raise AssertionError(f"no result box within {timeout} s;"
                             f" console: {game.page.console()}")
    return text, time.monotonic() - start


class FullGame(unittest.TestCase):
    def check_box(self, game, score):
        """The result box as the player sees it: its title, the message with its empty
        line, one OK button that has the focus."""
        text = game.box()
        lines = [line.strip() for line in text.splitlines()]
        self.assertEqual([line for line in lines if line],
                         ["Torvimo", "時間切れ～", f"Your Score:{score}", "OK"], repr(text))
        self.assertEqual(lines.index(f"Your Score:{score}") - lines.index("時間切れ～"), 2,
                         f"one empty line between the message and the score: {text!r}")
        self.assertEqual(game.page.evaluate(
            "[document.activeElement.tagName, document.activeElement.textContent.trim(),"
            " document.getElementById('MessageDlg').getAttribute('role'),"
            " document.querySelectorAll('#MessageDlg button').length]"),
            ["BUTTON", "OK", "alertdialog", 1])

    def check_modal(self, game):
        """While the box is open, F2, Alt+S, the arrows and clicks on the menu bar do
        nothing: the box stays, no game starts, the ball stays put."""
        before = game.shot()
        for key in ("F2", "Alt+s", "ArrowLeft", "ArrowDown"):
            game.page.key(key)
        game.page.hold(["ArrowUp", "ArrowRight"], 0.3)
        for id, _ in ENTRIES:
            game.click(id)
        time.sleep(0.3)
        self.assertIsNotNone(game.box(), "the box stayed open")
        self.assertEqual(game.text("N03"), "0", "no game started")
        self.assertEqual(game.shot().data, before.data, "the playfield did not change")

    def test_two_games_count_down_catch_and_end_with_the_result_box(self):
        with Game() as game:
            game.page.key("F2")
            started = time.monotonic()
            game.first_frame()
            # A slow downward drift, then full speed to the right: the ball sweeps the whole
            # field within 20 seconds and catches whatever target there is.
            game.creep("ArrowDown", 1)
            game.page.hold("ArrowRight", 0.6, repeat_after=None)
            # The clock counts down by one each second, and the score goes up by one a catch.
            seen, scores = [], []
            while not game.box() and time.monotonic() - started < 45:
                value, score = game.text("N03"), game.text("N01")
                if not seen or seen[-1] != value:
                    seen.append(value)
                if not scores or scores[-1] != score:
                    scores.append(score)
                time.sleep(0.05)
            wait_box(game, 5)
            length = time.monotonic() - started
            if seen[-1] != game.text("N03"):
                seen.append(game.text("N03"))
            scores.append(game.text("N01"))
            print(f"\nfirst game: result box {length:.2f} s after Start, scores {scores}",
                  file=sys.stderr)
            numbers = [int(v) for v in seen]
            self.assertEqual(numbers, sorted(numbers, reverse=True), seen)
            self.assertLessEqual(max(a - b for a, b in zip(numbers, numbers[1:])), 2, seen)
            self.assertEqual(numbers[-1], 0)
            self.assertGreater(length, 29, "thirty seconds")
            score = int(scores[-1])
            self.assertGreaterEqual(score, 1, "the sweeping ball caught a target")
            self.assertEqual([int(s) for s in scores], sorted(int(s) for s in scores), scores)
            self.assertEqual(game.text("N02"), str(score), "the high score")
            self.assertEqual(game.page.evaluate(
                "document.getElementById('New1').getAttribute('aria-disabled')"), None)
            self.check_box(game, score)
            self.check_modal(game)

            # Return closes it; the ball has stopped, the last frame stays; F2 starts afresh.
            game.page.key("Enter")
            self.assertTrue(wait_until(lambda: game.box() is None, 5), "Return closed the box")
            before = game.shot()
            time.sleep(0.3)
            self.assertEqual(game.shot().data, before.data, "no tick runs after the game")
            self.assertGreater(before.count(BLACK), FIELD_W * FIELD_H // 2)
            game.page.key("F2")
            started = time.monotonic()
            cols, rows = game.ball(game.first_frame())
            self.assertEqual((cols[0], rows[0]), (20, 12), "the next game starts at rest")
            self.assertEqual((game.text("N01"), game.text("N02")), ("0", str(score)))

            # A game with the ball at rest scores less or the same: the high score stays.
            # Escape closes the box.
            wait_box(game, 45)
            second = int(game.text("N01"))
            self.assertEqual(game.text("N02"), str(max(score, second)))
            self.check_box(game, second)
            game.page.key("Escape")
            self.assertTrue(wait_until(lambda: game.box() is None, 5), "Escape closed the box")
            game.page.key("F2")
            self.assertEqual(game.ball(game.first_frame())[0][0], 20, "F2 after the box")


class Hidden(unittest.TestCase):
    """A hidden page gets no frame ticks: both timers wait while it is hidden and go on where
    they stood when it shows again."""

    def hide_and_show(self, game, how):
        browser = game.browser
        if how == "a tab over it":
            other = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]

            def show():
                browser.call("Target.activateTarget", {"targetId": game.page.target})
                browser.call("Target.closeTarget", {"targetId": other})
        else:
            window = browser.call("Browser.getWindowForTarget",
                                  {"targetId": game.page.target})["windowId"]
            browser.call("Browser.setWindowBounds",
                         {"windowId": window, "bounds": {"windowState": "minimized"}})

            def show():
                browser.call("Browser.setWindowBounds",
                             {"windowId": window, "bounds": {"windowState": "normal"}})
        if not wait_until(lambda: game.page.evaluate("document.hidden"), 5):
            raise AssertionError(f"{how} did not hide the page")
        return show

    def test_clock_and_ball_wait_while_hidden(self):
        with Game() as game:
            game.page.key("F2")
            started = time.monotonic()
            game.first_frame()
            game.creep("ArrowRight", 0)
            hidden_for = 0.0
            for how in ("a tab over it", "the window minimised"):
                show = self.hide_and_show(game, how)
                clock = game.text("N03")
                time.sleep(4)
                hid = time.monotonic()
                show()
                self.assertTrue(wait_until(lambda: not game.page.evaluate("document.hidden"),
                                           5), "shown again")
                after_clock = game.text("N03")
                hidden_for += time.monotonic() - hid + 4
                # A clock tick may fall between hiding and reading, or showing and reading.
                self.assertLessEqual(int(clock) - int(after_clock), 1,
                                     f"{how}: the clock ran while hidden ({clock} to"
                                     f" {after_clock})")
                after_x = left_edge(game.ball()[0])
                # Both go on. (How far the ball went while hidden is not telling: its speed
                # of one or two steps is not known, and its place wraps.)
                self.assertTrue(wait_until(lambda: game.text("N03") != after_clock, 3),
                                f"{how}: the clock goes on")
                self.assertNotEqual(left_edge(game.ball()[0]), after_x, f"{how}: the ball goes on")
            wait_box(game, 45)
            length = time.monotonic() - started
            self.assertGreater(length, 30 + hidden_for - 2.5,
                               f"the game lasted {length:.1f} s, hidden {hidden_for:.1f} s of it")


class Files(unittest.TestCase):
    def test_the_unzipped_page_plays_from_file_urls(self):
        archives = glob.glob(os.path.join(BUILD, "torvimo-*-web.zip"))
        self.assertEqual(len(archives), 1, archives)
        with tempfile.TemporaryDirectory() as folder:
            with zipfile.ZipFile(archives[0]) as archive:
                archive.extractall(folder)
            pages = glob.glob(os.path.join(folder, "**", "index.html"), recursive=True)
            self.assertEqual(len(pages), 1, pages)
            with Game(url="file://" + pages[0]) as game:
                game.page.key("F2")
                cols, rows = game.ball(game.first_frame())
                self.assertEqual((cols[0], rows[0]), (20, 12))
                game.page.hold("ArrowRight", 0.4, repeat_after=None)
                time.sleep(0.2)
                self.assertNotEqual(game.ball()[0][0], 20, "the ball moves")
                self.assertTrue(wait_until(lambda: game.text("N03") != "30", 3), "the clock runs")


class NoWebAssembly(unittest.TestCase):
    """A browser without WebAssembly, a load that fails and an error while the game runs:
    each ends in one line in the page, never a blank or silently stopped page."""

    def failure(self, page):
        page.wait_state("failed", 60)
        shown, text = page.evaluate(
            "(() => { const f = document.getElementById('failure');"
            " return [f.checkVisibility(), f.innerText]; })()")
        self.assertTrue(shown, "the message shows")
        self.assertTrue(text.strip(), "the message says something")
        self.assertNotIn("\n", text.strip(), "one line")
        self.assertGreaterEqual(page.rect("#failure")[3], 1)
        return text

    def test_a_browser_without_webassembly_gets_a_one_line_message(self):
        # Chromium puts WebAssembly back despite V8's --noexpose_wasm; without a JIT, V8 has
        # none to offer.
        browser = Browser(["--js-flags=--jitless"])
        server = Server(page_url_dir())
        try:
            page = browser.new_page()
            page.goto(server.url + "index.html", ready=False)
            self.assertEqual(page.evaluate("typeof WebAssembly"), "undefined")
            self.failure(page)
        finally:
            server.close()
            browser.close()

    def test_a_missing_wasm_or_an_error_while_playing_gets_a_one_line_message(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in os.listdir(page_url_dir()):
                if name != "torvimo.wasm":
                    with open(os.path.join(page_url_dir(), name), "rb") as source:
                        with open(os.path.join(folder, name), "wb") as copy:
                            copy.write(source.read())
            browser = Browser()
            server = Server(folder)
            try:
                page = browser.new_page()
                page.goto(server.url + "index.html", ready=False)
                self.assertIn("could not be loaded", self.failure(page))
            finally:
                server.close()
                browser.close()

        with Game() as game:
            game.page.key("F2")
            game.first_frame()
            # The page's elements gone from under the program: its next frame fails.
            game.page.evaluate("TorvimoPage.elements.fill(null)")
            self.assertIn("stopped after an error", self.failure(game.page))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
