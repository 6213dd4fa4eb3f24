"""The built game under a real window manager, driven the way a player and other programs
drive it: minimised while a game ends, clicked while its result box is open, its windows
closed or destroyed by other clients, asked to maximise, too large for the screen.
Run under xvfb-run: wm.py GAME WINDOW_MANAGER [unittest arguments]."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import xwin  # noqa: E402
from xwin import wait_until  # noqa: E402

WINDOW_MANAGER = None
# The longest a game lasts: the real one's; the cases of the result box are given the game
# whose clock runs fast, and the wait ends when the box shows.
GAME_SECONDS = 30
# Seconds the window manager and the game have to answer a request; waits end as soon as they
# have, so only a failure takes this long, and a loaded machine can be slow.
ANSWER = 20
# Seconds the window manager has to take the screen after it starts.
STARTUP = 60
_manager = None


def setUpModule():
    global _manager
    _manager = xwin.start_window_manager([WINDOW_MANAGER], STARTUP)


def tearDownModule():
    _manager.terminate()
    _manager.wait()


def click(x, y):
    xwin.xdotool("mousemove", str(x), str(y), "click", "1")


def wmctrl(*args):
    subprocess.run(["wmctrl", *args], check=True)


def frame(window):
    """(x, y, width, height) of a window with the frame its window manager drew around it."""
    x, y, width, height = xwin.geometry(window)
    left, right, top, bottom = xwin.cardinals("_NET_FRAME_EXTENTS", window) or [0, 0, 0, 0]
    return x - left, y - top, width + left + right, height + top + bottom


class Game(e2e.Torvimo):
    def boxes(self):
        """The other windows of the game that the window manager keeps: the result box."""
        named = subprocess.run(["xdotool", "search", "--name", "^Torvimo$"],
                               capture_output=True, text=True).stdout.split()
        return [w for w in xwin.ids("_NET_CLIENT_LIST")
                if str(w) in named and w != self.window]

    def wait_for_box(self):
        boxes = wait_until(self.boxes, GAME_SECONDS + 15)
        if not boxes:
            raise AssertionError("no result box at the end of the game")
        return boxes[0]

    def box_in_charge(self, box):
        """The game window shows, the box above it, and the box has the keyboard focus."""
        if xwin.focused() != box or not xwin.viewable(self.window):
            return False
        x, y, width, height = xwin.geometry(box)
        # Behind the game window, the box's area would show the black playfield.
        return self.shot().count(e2e.BLACK, x, y, width, height) < width * height // 2

    def play(self):
        """Starts a game and sets the ball moving, away from where a game starts it."""
        self.key("F2")
        self.hold("Right", 0.3)

    def started(self):
        """A fresh game shows: the ball at rest at its starting place."""
        cols, rows = self.ball(self.shot())
        return cols[:1] == [20] and rows[:1] == [12]

    def click_field(self):
        """A click on the bottom left of the playfield, clear of the centred box, once the
        window is back in its place (a window manager may animate a restore)."""
        wait_until(lambda: xwin.geometry(self.window)[0] == self.left, ANSWER)
        click(self.left + 10, self.top + self.field_h - 10)

    def wait_for_exit(self, timeout):
        """The exit status within timeout seconds, else None and the process is killed."""
        try:
            self.process.communicate(timeout=timeout)
            return self.process.returncode
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            return None
        finally:
            self.runtime.cleanup()


class ResultBox(unittest.TestCase):
    """The box must stand above the game window with the keyboard focus, whatever had the
    focus when the game ended, and another client closing it counts as OK."""

    def setUp(self):
        self.game = Game()

    def tearDown(self):
        rc, out, err = self.game.close()
        self.assertEqual((rc, out, err), (0, "", ""))

    def close_box_with(self, key, box):
        self.game.key(key)
        self.assertTrue(wait_until(lambda: not self.game.boxes(), ANSWER), f"{key} closed the box")
        self.game.key("F2")
        self.assertTrue(wait_until(self.game.started, ANSWER), "F2 starts the next game")

    def test_game_ends_while_minimised(self):
        game = self.game
        game.play()
        xwin.xdotool("windowminimize", "--sync", str(game.window))
        box = game.wait_for_box()
        wmctrl("-i", "-a", str(game.window))  # the player comes back through the task bar
        self.assertTrue(wait_until(lambda: game.box_in_charge(box), ANSWER),
                        "back from the task bar, the box is on top with the focus")
        game.click_field()
        self.assertTrue(wait_until(lambda: game.box_in_charge(box), ANSWER),
                        "a click on the game window leaves the box in charge")
        self.close_box_with("Return", box)

    def test_game_ends_while_another_program_has_the_focus(self):
        game = self.game
        game.play()
        other = subprocess.Popen(["xlogo", "-geometry", "100x100+0+0"],
                                 stderr=subprocess.DEVNULL)
        try:
            xlogo = xwin.find_windows("xlogo", STARTUP)
            self.assertTrue(xlogo, "the other program shows")
            wmctrl("-i", "-a", str(xlogo[0]))
            self.assertTrue(wait_until(lambda: xwin.focused() == xlogo[0], ANSWER))
            box = game.wait_for_box()
            game.click_field()  # the player comes back to the game
            self.assertTrue(wait_until(lambda: game.box_in_charge(box), ANSWER),
                            "clicked, the game shows its box on top with the focus")
            self.close_box_with("Escape", box)
        finally:
            other.kill()
            other.wait()

    def test_box_closed_or_destroyed_by_another_client(self):
        game = self.game
        for how, act in (("closed", lambda box: wmctrl("-i", "-c", str(box))),
                         ("destroyed", xwin.destroy)):
            game.play()
            act(game.wait_for_box())
            self.assertTrue(wait_until(lambda: not game.boxes(), ANSWER), f"box {how}")
            game.key("F2")
            self.assertTrue(wait_until(game.started, ANSWER),
                            f"the game goes on as after OK once the box was {how}")


class MainWindow(unittest.TestCase):
    def test_destroyed_by_another_client_ends_the_program(self):
        game = Game()
        game.key("F2")
        self.assertTrue(wait_until(game.started, ANSWER), "F2 started a game")
        xwin.destroy(game.window)
        self.assertEqual(game.wait_for_exit(ANSWER), 0, "the program ends as when its window closes")

    def test_maximise_and_fullscreen_requests_keep_the_window(self):
        game = Game()
        try:
            before = xwin.geometry(game.window)
            for state in ("maximized_vert,maximized_horz", "fullscreen"):
                wmctrl("-i", "-r", str(game.window), "-b", f"add,{state}")
                time.sleep(0.5)
                self.assertIsNone(game.process.poll(), f"{state} ended the program")
                wmctrl("-i", "-r", str(game.window), "-b", f"remove,{state}")
                self.assertTrue(wait_until(lambda: xwin.geometry(game.window) == before, ANSWER),
                                f"the window is back in place after {state}")
            game.key("F2")
            self.assertTrue(wait_until(game.started, ANSWER))
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class Placement(unittest.TestCase):
    def work_area(self):
        return tuple(xwin.cardinals("_NET_WORKAREA")[:4])

    def test_window_with_its_frame_is_centred(self):
        game = Game()
        try:
            x, y, width, height = frame(game.window)
            ax, ay, aw, ah = self.work_area()
            self.assertLessEqual(abs(2 * x + width - (2 * ax + aw)), 2, "centred across")
            self.assertLessEqual(abs(2 * y + height - (2 * ay + ah)), 2, "centred down")
        finally:
            rc, _, _ = game.close()
        self.assertEqual(rc, 0)

    def test_window_larger_than_the_screen_keeps_its_top_left_on_it(self):
        game = Game(scale=3)
        try:
            x, y, _, _ = frame(game.window)
            ax, ay, _, _ = self.work_area()
            self.assertGreaterEqual(x, ax, "title bar on the screen")
            self.assertGreaterEqual(y, ay, "title bar on the screen")
        finally:
            rc, _, _ = game.close()
        self.assertEqual(rc, 0)


if __name__ == "__main__":
    e2e.GAME = os.path.abspath(sys.argv.pop(1))
    WINDOW_MANAGER = sys.argv.pop(1)
    unittest.main(verbosity=2)
