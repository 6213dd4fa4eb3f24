"""The built game on Wayland, in a Weston that shows its output in an X window and so takes
real keys and clicks: it plays, and a maximise or fullscreen request, from the title bar the
toolkit draws or from the compositor's own keys, never ends it. Run under xvfb-run with the
game's path, on an X screen larger than 1024 x 768."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import e2e  # noqa: E402
import xwin  # noqa: E402

GAME = None
SOCKET = "torvimo-x11"
GAME_SECONDS = 30
OUTPUT_W, OUTPUT_H = 1024, 768


def rows_of(shot):
    """The rows of Weston's output window, which lies at the top left of a larger screen."""
    stride = shot.width * 3
    for y in range(OUTPUT_H):
        yield y, shot.data[y * stride:y * stride + OUTPUT_W * 3]


def field_on(shot):
    """(left, top, width, height) of the black area around the playfield, or None."""
    run = bytes(3 * 100)
    spans = [(y, -(-row.find(run) // 3), (row.rfind(run) + len(run)) // 3)
             for y, row in rows_of(shot) if run in row]
    if not spans:
        return None
    left = min(span[1] for span in spans)
    right = max(span[2] for span in spans)
    return left, spans[0][0], right - left, spans[-1][0] - spans[0][0] + 1


def lime(shot, area):
    """The lime columns and rows within an area of the screen, relative to it."""
    left, top, width, height = area
    cols, rows = set(), []
    for y, row in rows_of(shot):
        if not top <= y < top + height:
            continue
        found = row.find(bytes(e2e.LIME))
        while found >= 0:
            x = found // 3
            if found % 3 == 0 and left <= x < left + width:
                cols.add(x - left)
                if not rows or rows[-1] != y - top:
                    rows.append(y - top)
            found = row.find(bytes(e2e.LIME), found + 1)
    return sorted(cols), rows


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


class Maximise(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.TemporaryDirectory()
        os.chmod(self.runtime.name, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime.name)
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--idle-time=0",
             f"--width={OUTPUT_W}", f"--height={OUTPUT_H}", "--no-config", "--use-pixman"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        socket = os.path.join(self.runtime.name, SOCKET)
        self.assertTrue(wait_for(lambda: os.path.exists(socket), 60), "weston did not start")
        time.sleep(1)  # the shell's panel and background
        # Weston places its pointer where the X pointer enters its window, and then follows it.
        xwin.xdotool("mousemove", str(OUTPUT_W + 50), str(OUTPUT_H + 50))
        time.sleep(0.2)
        xwin.xdotool("mousemove", str(OUTPUT_W // 2), str(OUTPUT_H // 2))
        game_env = {k: v for k, v in env.items() if k != "DISPLAY"}
        game_env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        self.game = subprocess.Popen([GAME], env=game_env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def tearDown(self):
        for process in (self.game, self.weston):
            if process.poll() is None:
                process.terminate()
            process.communicate()
        self.runtime.cleanup()

    def alive(self, what):
        time.sleep(1)
        if self.game.poll() is not None:
            _, err = self.game.communicate()
            self.fail(f"{what} ended the program ({self.game.returncode}): {err.decode()}")

    def test_plays_and_survives_maximise_and_fullscreen(self):
        # Weston gives the new window the keyboard; F2 starts a game.
        field = wait_for(lambda: xwin.xdotool("key", "F2") == "" and field_on(xwin.Shot()), 60)
        started = time.monotonic()
        self.assertTrue(field, "F2 showed the playfield")
        left, top, width, height = field
        self.assertEqual((width, height), (e2e.FIELD_W, e2e.FIELD_H))
        cols, rows = lime(xwin.Shot(), field)
        self.assertEqual((cols[0], rows[0]), (20, 12), "the ball at rest where a game starts")

        xwin.xdotool("mousemove", str(left + 200), str(top + 125))
        xwin.xdotool("keydown", "Right")
        time.sleep(0.4)
        xwin.xdotool("keyup", "Right")
        cols, rows = lime(xwin.Shot(), field)
        self.assertNotEqual(cols[:1], [20], "the arrow steered the ball")

        # The maximise button of the title bar that the toolkit draws, right of its middle.
        # Maximised, the window is all black around the playfield.
        def maximised():
            area = field_on(xwin.Shot())
            return area is not None and area[2] > e2e.FIELD_W

        xwin.xdotool("mousemove", str(left + width - 37), str(top - 33), "click", "1")
        wait_for(lambda: self.game.poll() is not None or maximised(), 3)
        self.alive("the maximise button")
        self.assertTrue(maximised(), "the maximise button maximised the window")
        xwin.xdotool("key", "super+shift+f")
        self.alive("the compositor's fullscreen key")
        cols, _ = lime(xwin.Shot(), (0, 0, OUTPUT_W, OUTPUT_H))
        self.assertEqual(len(cols), 16, "the ball unchanged on the screen")
        xwin.xdotool("key", "super+shift+f")
        self.alive("leaving fullscreen")
        xwin.xdotool("key", "super+shift+m")
        self.alive("the compositor's maximise key")

        # The result box, which has the keyboard at the end of the game, maximised too.
        time.sleep(max(0.0, started + GAME_SECONDS + 1.5 - time.monotonic()))
        xwin.xdotool("key", "super+shift+m")
        self.alive("maximising the result box")
        xwin.xdotool("key", "Return")
        self.alive("closing the maximised box")


if __name__ == "__main__":
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
