"""The built game under a real X server, driven with real key events and checked by the
pixels on the screen. Run under xvfb-run with the path of the game as the first argument."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402

GAME = None
LIME = (0, 255, 0)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
FIELD_W, FIELD_H = 400, 250


class Torvimo:
    """One run of the game, its window and its playfield on the screen."""

    def __init__(self, scale=None, args=(), env=None):
        self.runtime = tempfile.TemporaryDirectory()
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime.name, QT_QPA_PLATFORM="xcb",
                   **(env or {}))
        if scale:
            env["QT_SCALE_FACTOR"] = str(scale)
        # The playfield's size on the screen, in device pixels.
        self.field_w = round(FIELD_W * (scale or 1))
        self.field_h = round(FIELD_H * (scale or 1))
        # An X server can drop a connection that arrives just as another client leaves, as
        # the previous run of the game did: a start that could not reach it is tried again.
        for attempt in range(2):
            self.process = subprocess.Popen([GAME, *args], env=env, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
            windows = self.find_window()
            if windows:
                break
            ended = self.process.poll()
            self.process.kill()
            _, err = self.process.communicate()
            dropped = (ended == 1 and b"cannot reach the X display" in err) or \
                ended == -signal.SIGPIPE
            if attempt == 0 and dropped:
                continue
            self.runtime.cleanup()
            raise AssertionError(f"the window did not appear (exit {ended}): {err.decode()}")
        self.window = windows[0]
        x, y, width, height = xwin.geometry(self.window)
        self.left, self.width = x, width
        # The playfield is the bottom of the window, below the menu bar.
        self.top = y + height - self.field_h

    def find_window(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.process.poll() is None:
            windows = xwin.find_windows("Torvimo", 0.5)
            if windows:
                return windows
        return []

    def key(self, *keys):
        xwin.xdotool("key", *keys)

    def hold(self, key, seconds):
        xwin.xdotool("keydown", key)
        time.sleep(seconds)
        xwin.xdotool("keyup", key)

    def shot(self):
        return xwin.Shot()

    def ball(self, shot):
        """Columns and rows of the playfield that show lime."""
        cols = shot.columns(LIME, self.left, self.top, self.field_w, self.field_h)
        rows = [y for y in range(self.field_h)
                if any(shot.pixel(self.left + x, self.top + y) == LIME for x in cols)]
        return cols, rows

    def close(self):
        """Asks the window to close as a window manager would; the exit status and output."""
        xwin.request_close(self.window)
        try:
            out, err = self.process.communicate(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.runtime.cleanup()
        return self.process.returncode, out.decode(), err.decode()


class Steering(unittest.TestCase):
    def test_arrow_keys_move_and_wrap_the_ball(self):
        game = Torvimo()
        try:
            self.assertEqual(game.width, FIELD_W)
            game.key("F2")
            time.sleep(0.3)
            shot = game.shot()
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

            game.key("alt")  # a lone Alt must not turn the arrows to the menu bar
            game.hold("Down", 0.2)
            time.sleep(0.2)
            _, rows = game.ball(game.shot())
            self.assertNotEqual((rows[0], rows[-1]), (12, 27), "Down moved the ball")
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
            time.sleep(0.3)
            self.assertEqual(game.shot().count(LIME, game.left, game.top, FIELD_W, FIELD_H), 208)
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class Desktop(unittest.TestCase):
    def test_window_class_icon_and_a_game(self):
        game = Torvimo()
        try:
            props = subprocess.run(["xprop", "-id", str(game.window), "WM_CLASS", "_NET_WM_ICON"],
                                   check=True, capture_output=True, text=True).stdout
            self.assertIn('"org.torvimo.Torvimo"', props.splitlines()[0])
            # Every size of the icon theme that the toolkit puts in the X property, which
            # leaves out the 256-pixel one.
            for size in (16, 32, 48, 64, 128):
                self.assertIn(f"Icon ({size} x {size})", props, "icon sizes")
            game.key("F2")
            time.sleep(0.3)
            cols, rows = game.ball(game.shot())
            self.assertEqual((cols[0], cols[-1], rows[0], rows[-1]), (20, 35, 12, 27))
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class HiDpi(unittest.TestCase):
    def check_scaled(self, scale):
        game = Torvimo(scale)
        try:
            self.assertEqual(game.width, game.field_w)
            game.key("F2")
            time.sleep(0.3)
            shot = game.shot()
            cols, rows = game.ball(shot)
            first = round(20 * scale)
            self.assertEqual((cols[0], rows[0]), (first, round(12 * scale)))
            self.assertEqual(len(cols), round(16 * scale))
            # Scaled by whole pixels: nothing but the three colours of the game, no blend.
            colors = {shot.pixel(game.left + x, game.top + y)
                      for y in range(game.field_h) for x in range(game.field_w)}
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
            time.sleep(0.3)
            self.assertEqual([w for w in xwin.find_windows("Torvimo") if w != game.window], [])
            before = game.ball(game.shot())
            time.sleep(0.3)
            self.assertEqual(game.ball(game.shot()), before, "no tick runs after the game")
            game.key("F2")
            time.sleep(0.3)
            cols, rows = game.ball(game.shot())
            self.assertEqual((cols[0], rows[0]), (20, 12), "the next game starts at rest")

            # Closing the main window while the box is open ends the program cleanly.
            wait_for_box(game, 45)
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


if __name__ == "__main__":
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
