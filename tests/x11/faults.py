"""Fault scenarios for the built game under a real X server: key storms, menu spam, the
window unmapped and mapped again, busy processors. Each plays a whole game to its end and
closes the window while the result box is open. Run under xvfb-run with the game's path."""

import os
import random
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import xwin  # noqa: E402

KEYS = (["Left", "Right", "Up", "Down", "F2", "Tab", "Return", "Escape", "space", "BackSpace",
         "Home", "End", "Prior", "Next", "Insert", "Delete", "Menu"]
        + [f"F{n}" for n in range(1, 13)] + list("abcdefghijklmnopqrstuvwxyz0123456789"))
MODIFIERS = ["", "shift+", "ctrl+", "alt+", "super+", "shift+ctrl+", "shift+alt+"]


class Faults(unittest.TestCase):
    def setUp(self):
        self.game = e2e.Torvimo()

    def tearDown(self):
        rc, out, err = self.game.close()
        self.assertEqual((rc, out, err), (0, "", ""), "closing with the box open ends cleanly")

    def finish(self):
        """Waits for the result box; the game ended with it."""
        _, waited = e2e.wait_for_box(self.game, 60)
        return waited

    def moving(self):
        # Looks for up to 3 s: a ball at full speed comes back to the same place every 20
        # ticks, and a loaded machine can stretch the time between two screenshots to that.
        first = self.game.ball(self.game.shot())
        end = time.monotonic() + 3
        while time.monotonic() < end:
            time.sleep(0.13)
            if self.game.ball(self.game.shot()) != first:
                return True
        return False

    def test_key_storm(self):
        self.game.key("F2")
        rng = random.Random(2026)
        storm = [rng.choice(MODIFIERS) + rng.choice(KEYS) for _ in range(3000)]
        for start in range(0, len(storm), 500):
            xwin.xdotool("key", "--delay", "2", *storm[start:start + 500])
        cols, _ = self.game.ball(self.game.shot())
        self.assertTrue(cols, "the ball is still on the field")
        # On a loaded machine the storm can outlast the game and close its box, leaving the
        # game waiting for Start. F2 starts a game then, and changes nothing while a game or
        # the box is up.
        self.game.key("F2")
        self.finish()

    def test_start_and_menu_spam(self):
        self.game.key("F2")
        self.game.hold("Right", 0.5)
        bar_y = self.game.top - 9  # the middle of the menu bar, just above the field
        # One xdotool per round: on a loaded machine, one program start per click would
        # outlast the game.
        clicks = [arg for x in range(5, e2e.FIELD_W, 10)
                  for arg in ("mousemove", str(self.game.left + x), str(bar_y), "click", "1")]
        for _ in range(5):
            self.game.key("F2", "alt+s")
            xwin.xdotool(*clicks)
        # A restarted game would have put the ball back at rest.
        self.assertTrue(self.moving(), "Start fired during the game")
        self.finish()

    def test_unmapped_and_mapped_again(self):
        self.game.key("F2")
        time.sleep(1)
        # What a window manager does to minimise and restore a window.
        xwin.xdotool("windowunmap", "--sync", str(self.game.window))
        time.sleep(2)
        xwin.xdotool("windowmap", "--sync", str(self.game.window))
        xwin.xdotool("windowfocus", "--sync", str(self.game.window))
        time.sleep(0.3)
        self.assertFalse(self.moving(), "the ball rests until steered")
        self.game.hold("Down", 0.3)
        self.assertTrue(self.moving(), "steering works after the restore")
        self.finish()

    def test_busy_processors(self):
        burners = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                   for _ in range(os.cpu_count() or 2)]
        try:
            self.game.key("F2")
            started = time.monotonic()
            self.game.hold("Right", 1.0)
            self.finish()
            print(f"\nunder load the game took {time.monotonic() - started:.2f} s",
                  file=sys.stderr)
        finally:
            for burner in burners:
                burner.kill()
                burner.wait()


if __name__ == "__main__":
    e2e.GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
