"""Gamepads on Linux, end to end: the game built with virtual pads (tests/pad_main.cpp), which
attaches SDL's virtual joysticks and moves them as told by lines on its standard input, under
a real X server, checked by the pixels on the screen. The game reads those pads as it reads
any. Run under xvfb-run with the path of that build and the cases to run: the build on the
fast clock for all but GameLength, which takes the one on the real clock."""

import os
import random
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import xwin  # noqa: E402

GAME = None
# The ball's corner when a game starts.
REST = (20, 12)


class PadProgram(e2e.Program):
    """The game with virtual pads, told what to do on its standard input."""

    def start(self, scale, runtime, args=(), env=None):
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", **(env or {}))
        return subprocess.Popen([self.path, *args], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)


class PadGame(e2e.Torvimo):
    def __init__(self, path=None):
        super().__init__(program=PadProgram(path or GAME))

    def send(self, *lines):
        """Lines to the virtual pads, applied in order, each at once."""
        self.process.stdin.write("".join(f"{line}\n" for line in lines).encode())
        self.process.stdin.flush()

    def attach(self, *kinds):
        """Plugs in pads ("pad") or joysticks no mapping knows ("plain"), and gives the game
        a moment to see them: what a pad holds as it comes counts only once let go."""
        self.send(*(f"attach {kind}" for kind in kinds))
        time.sleep(0.3)

    def tap(self, pad, button):
        """A button pressed and let go as a thumb does it."""
        self.send(f"press {pad} {button}")
        time.sleep(0.08)
        self.send(f"release {pad} {button}")

    def corner(self, shot=None):
        """The ball's top-left corner on the playfield, or None where none shows."""
        cols, rows = self.ball(shot or self.shot())
        return (cols[0], rows[0]) if cols else None

    def box_closed(self):
        return xwin.wait_until(
            lambda: not [w for w in xwin.find_windows("Torvimo", 0.2) if w != self.window], 10)


def fresh_game(test, game, start):
    """Starts a game by start() once the last one's box has closed, and checks that the ball
    rests where a game starts for a while: nothing holds a direction. The last game's frame is
    taken once drawn again where the box was, as the next game's first must differ from it."""
    before = game.ball(game.first_frame())
    test.assertNotEqual(game.corner(), REST, "the last game's ball is not where a game starts")
    start()
    shot = game.first_frame(unlike=before)
    test.assertEqual(game.corner(shot), REST, f"the game started: {game.describe(shot)}")
    end = time.monotonic() + 0.6
    while time.monotonic() < end:
        test.assertEqual(game.corner(), REST, "nothing steers the ball at the start")


def leaves(test, game, row=None, column=None, what=""):
    """Waits for the ball to leave its starting row or column."""
    def moved():
        corner = game.corner()
        return corner and ((row is not None and corner[1] != row)
                           or (column is not None and corner[0] != column))
    test.assertTrue(xwin.wait_until(moved, 5), what)


class FullGame(unittest.TestCase):
    def test_a_whole_game_and_the_next_by_the_pad_alone(self):
        game = PadGame()
        try:
            game.attach("pad")
            fresh_game(self, game, lambda: game.tap(0, "start"))

            # The d-pad sends the ball right along its row...
            game.send("press 0 right")
            leaves(self, game, column=REST[0], what="Right on the d-pad moved the ball")
            shots = [game.shot() for _ in range(3)]
            self.assertEqual({game.corner(s)[1] for s in shots}, {REST[1]},
                             "the ball kept to its row")
            game.send("release 0 right")
            # ...and the stick turns it down.
            game.send("stick 0 0 1")
            leaves(self, game, row=REST[1], what="the stick turned the ball down")
            game.send("stick 0 0 0")

            e2e.wait_for_box(game, 45)
            game.tap(0, "a")
            self.assertTrue(game.box_closed(), "A chose the box's OK")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            e2e.wait_for_box(game, 45)
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, err), (0, ""), "closing with the box open ends cleanly")
        self.assertEqual(out.count("game_seconds="), 2, "two games ended")


class Unmapped(unittest.TestCase):
    def test_a_joystick_that_no_mapping_knows_is_ignored(self):
        game = PadGame()
        try:
            game.send("attach plain", "press 0 start", "press 0 a", "press 0 right",
                      "stick 0 1 1")
            time.sleep(1)
            shot = game.shot()
            self.assertEqual(shot.count(e2e.LIME, *game.field()), 0, "no game started")
            game.send("release 0 start", "release 0 a")
            game.attach("pad")
            fresh_game(self, game, lambda: game.tap(1, "start"))
            game.send("stick 0 -1 -1", "press 0 left", "press 0 up")
            time.sleep(0.5)
            self.assertEqual(game.corner(), REST, "the plain joystick steered")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class Drift(unittest.TestCase):
    def test_a_stick_under_half_way_steers_nothing(self):
        game = PadGame()
        try:
            game.attach("pad")
            game.send("stick 0 0.45 -0.45")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            rng = random.Random(29)
            end = time.monotonic() + 1
            while time.monotonic() < end:
                game.send(f"stick 0 {rng.uniform(-0.49, 0.49):.3f} {rng.uniform(-0.49, 0.49):.3f}")
                self.assertEqual(game.corner(), REST, "a drifting stick steered")
            game.send("stick 0 0.3 0.6")
            leaves(self, game, row=REST[1], what="past half way the stick steers")
            self.assertEqual(game.corner()[0], REST[0], "only the axis past half way steers")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, out, err), (0, "", ""))


class TwoPads(unittest.TestCase):
    def test_either_pad_steers_and_a_direction_goes_up_when_neither_holds_it(self):
        game = PadGame()
        try:
            game.attach("pad", "pad")
            fresh_game(self, game, lambda: game.tap(1, "start"))
            game.send("press 0 right", "stick 1 0 1")
            leaves(self, game, column=REST[0], what="the first pad steered")
            leaves(self, game, row=REST[1], what="the second pad steered")
            game.send("release 0 right", "stick 1 0 0")
            # Both hold Down, and one lets go: Down stays held. A game started then sees it.
            game.send("press 0 down", "press 1 down", "release 1 down")
            e2e.wait_for_box(game, 45)
            game.tap(1, "a")
            self.assertTrue(game.box_closed(), "the second pad's A chose the box's OK")
            game.key("F2")
            shot = game.first_frame()
            leaves(self, game, row=REST[1], what="the first pad still held Down")
            self.assertEqual(game.corner()[0], REST[0], "and nothing else")
            game.send("release 0 down")
            e2e.wait_for_box(game, 45)
            game.tap(0, "start")
            self.assertTrue(game.box_closed(), "Start chose the box's OK")
            fresh_game(self, game, lambda: game.tap(0, "start"))
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, err), (0, ""))


class Unplugged(unittest.TestCase):
    def test_a_pad_unplugged_with_a_direction_held_lets_it_go(self):
        game = PadGame()
        try:
            game.attach("pad")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            game.send("stick 0 1 0", "press 0 down")
            leaves(self, game, row=REST[1], what="the pad steered")
            game.send("detach 0")
            e2e.wait_for_box(game, 45)
            game.key("Return")
            self.assertTrue(game.box_closed(), "Return closed the box")
            fresh_game(self, game, lambda: game.key("F2"))
            # A pad plugged in after the last one went is read as the first was.
            game.attach("pad")
            game.send("press 1 down")
            leaves(self, game, row=REST[1], what="the pad plugged in later steered")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, err), (0, ""))


class Flood(unittest.TestCase):
    def test_a_flood_of_events_leaves_the_game_playing_and_nothing_held(self):
        """Tens of thousands of stick moves and d-pad presses arrive between two reads of the
        game, more events than SDL's queue holds: the last of them, which let everything go,
        are lost with the rest that did not fit."""
        game = PadGame()
        try:
            game.attach("pad")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            started = time.monotonic()
            # The ball leaves where a game starts, so that the next game's first frame shows.
            game.send("stick 0 1 1")
            leaves(self, game, row=REST[1], what="the stick steered")
            game.send("stick 0 0 0")
            rng = random.Random(2029)
            directions = ["left", "up", "right", "down"]
            lines = []
            for i in range(40000):
                lines.append(f"stick 0 {rng.uniform(-1, 1):.3f} {rng.uniform(-1, 1):.3f}")
                if i % 7 == 0:
                    lines.append(f"{rng.choice(['press', 'release'])} 0 {rng.choice(directions)}")
            lines += [f"release 0 {d}" for d in directions] + ["stick 0 0 0"]
            game.send("burst", *lines, "end")
            print(f"\n{len(lines)} lines sent in {time.monotonic() - started:.2f} s",
                  file=sys.stderr)
            self.assertTrue(game.corner(), "the ball is on the field")
            _, waited = e2e.wait_for_box(game, 45)
            ended = time.monotonic() - started
            print(f"the result box showed {ended:.2f} s after Start", file=sys.stderr)
            self.assertLess(ended, 6 + 2, "the game ended on time")
            game.tap(0, "a")
            self.assertTrue(game.box_closed(), "A chose the box's OK")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            game.send("press 0 down")
            leaves(self, game, row=REST[1], what="the pad still steers")
        finally:
            rc, out, err = game.close()
        self.assertEqual((rc, err), (0, ""))


class Signal(unittest.TestCase):
    def test_sigterm_still_ends_the_game(self):
        """SDL, left to itself, would turn the signal into an event that nobody reads."""
        game = PadGame()
        try:
            game.attach("pad")
            fresh_game(self, game, lambda: game.tap(0, "start"))
            game.process.send_signal(signal.SIGTERM)
            rc = game.process.wait(10)
        finally:
            if game.process.poll() is None:
                game.process.kill()
            game.process.communicate()
            game.runtime.cleanup()
        self.assertEqual(rc, -signal.SIGTERM)


class GameLength(unittest.TestCase):
    def test_a_game_steered_by_a_pad_lasts_thirty_seconds(self):
        """On the real clock, with a pad connected and moved throughout: 30.0 s by the game's
        own clock, and the box seen on the screen 30 s after the pad's Start."""
        game = PadGame()
        try:
            game.attach("pad")
            game.send("press 0 start")
            started = time.monotonic()
            game.send("release 0 start")
            rng = random.Random(30)
            box, length = e2e.wait_for_timed_box(
                game, started,
                lambda: game.send(f"stick 0 {rng.uniform(-1, 1):.3f} {rng.uniform(-1, 1):.3f}"))
            e2e.check_timed_end(self, box, length, "Start")
        finally:
            rc, out, err = game.close()
        e2e.measured_figures(self, rc, out, err)


if __name__ == "__main__":
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
