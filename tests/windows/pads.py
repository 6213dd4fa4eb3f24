"""Gamepads in the Windows program under Wine, on a real X server, checked by the pixels on the
screen as tests/x11/e2e.py checks the keys. Run under xvfb-run:

    pads.py PROGRAM.exe CASE

The pads are the test's own XInput (xinput_double.cpp, its DLL named by TORVIMO_XINPUT_DOUBLE),
put in the case's fresh prefix's system folder under XInput's name, and told to Wine's loader
as the DLL to take there (WINEDLLOVERRIDES): the program loads XInput from the system folder
alone, and the program players get carries nothing of it. The test moves the pads by
rewriting a file that the DLL maps. NoXInput runs Wine's own XInput, and no XInput at all.

PadGameLength runs the game with a tick counter (TORVIMO_MEASURED), on the real clock; the
other cases may be given the build whose clock runs fast."""

import atexit
import mmap
import os
import random
import shutil
import struct
import sys
import time
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "x11"))
sys.path.insert(0, here)
import e2e  # noqa: E402
import wineprefix  # noqa: E402
import xwin  # noqa: E402

GAME = None

# XInput's buttons.
UP, DOWN, LEFT, RIGHT = 0x0001, 0x0002, 0x0004, 0x0008
START, BACK, LEFT_THUMB, RIGHT_THUMB = 0x0010, 0x0020, 0x0040, 0x0080
LEFT_SHOULDER, RIGHT_SHOULDER = 0x0100, 0x0200
A, B, X, Y = 0x1000, 0x2000, 0x4000, 0x8000
UNMAPPED = B | X | Y | BACK | LEFT_THUMB | RIGHT_THUMB | LEFT_SHOULDER | RIGHT_SHOULDER
# A stick's axis pushed all the way, in XInput's units; XInput's y grows upward.
FULL = 32767
# The pads' file, as the double is told it: a Windows path.
PADS_FILE = r"C:\torvimo-pads"
REST = (20, 12)


class Pads:
    """The four slots of the test's XInput, in the file that the double maps (see its
    source)."""

    SLOTS = struct.Struct("<" + "BxHhh" * 4)

    def __init__(self, prefix):
        self.path = prefix.drive_c("torvimo-pads")
        with open(self.path, "w+b") as f:
            f.write(bytes(8 + self.SLOTS.size))
            f.flush()
            self.shared = mmap.mmap(f.fileno(), 0)
        self.slots = [None] * 4

    def set(self, slot, buttons=0, x=0.0, y=0.0):
        """Slot's pad connected, holding buttons with its left stick at (x, y), each from -1
        to 1, y up as XInput has it."""
        self.slots[slot] = (buttons, round(x * FULL), round(y * FULL))
        self.write()

    def lose(self, slot):
        self.slots[slot] = None
        self.write()

    def press(self, slot, button):
        """Presses and releases a button of a connected pad, holding for a few of the program's
        reads."""
        buttons, x, y = self.slots[slot]
        self.slots[slot] = (buttons | button, x, y)
        self.write()
        time.sleep(0.15)
        self.slots[slot] = (buttons, x, y)
        self.write()

    def write(self):
        """The slots as they are now, taken whole by the double: the count at the start is
        odd while they are written."""
        written = struct.unpack_from("<l", self.shared, 0)[0]
        struct.pack_into("<l", self.shared, 0, written + 1)
        fields = []
        for s in self.slots:
            fields += (0, 0, 0, 0) if s is None else (1, *s)
        self.SLOTS.pack_into(self.shared, 8, *fields)
        struct.pack_into("<l", self.shared, 0, written + 2)

    def calls(self):
        """How many times the program has asked XInput for a pad's state."""
        return struct.unpack_from("<l", self.shared, 4)[0]


def pad_program(path, dlls=("xinput1_4.dll",), overrides="xinput1_4,xinput9_1_0=n"):
    """The program at path in a fresh prefix with the test's XInput under the names dlls, the
    environment that takes it, and its pads."""
    prefix = wineprefix.Prefix().__enter__()
    atexit.register(prefix.close)
    double = os.environ.get("TORVIMO_XINPUT_DOUBLE")
    if not double or not os.path.exists(double):
        raise AssertionError("TORVIMO_XINPUT_DOUBLE names the test's XInput DLL")
    for name in dlls:
        shutil.copyfile(double, prefix.drive_c("windows", "system32", name))
    env = {"WINEDLLOVERRIDES": f"{prefix.env['WINEDLLOVERRIDES']};{overrides}",
           "TORVIMO_TEST_PADS": PADS_FILE}
    return e2e.Program(path, prefix=prefix), env, Pads(prefix)


def start_game(program, env):
    return e2e.Torvimo(env=env, program=program)


def origin(game):
    """The ball's top left corner on the playfield, or None where none shows; a ball cut by an
    edge shows in two parts, and its corner is that of the part on the far side."""
    cols, rows = game.ball(game.shot())
    if not cols or not rows:
        return None

    def corner(lit, size):
        if lit[0] == 0 and lit[-1] == size - 1:
            return min(i for i in lit if i > size // 2)
        return lit[0]
    return corner(cols, e2e.FIELD_W), corner(rows, e2e.FIELD_H)


def heading(game, timeout=5):
    """How the ball moved between two shots that show it in different places: (dx, dy), each
    the shorter way round the playfield."""
    before, after = first_move(game, timeout)
    dx = (after[0] - before[0] + e2e.FIELD_W // 2) % e2e.FIELD_W - e2e.FIELD_W // 2
    dy = (after[1] - before[1] + e2e.FIELD_H // 2) % e2e.FIELD_H - e2e.FIELD_H // 2
    return dx, dy


def first_move(game, timeout=5):
    """The ball's place in the first shot that shows it off where it was."""
    start = origin(game)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        now = origin(game)
        if now != start:
            return start, now
    raise AssertionError(f"the ball stayed at {start}")


def stays_at_rest(test, game, seconds=0.7):
    """The ball stays where a game starts for that long."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        test.assertEqual(origin(game), REST, "the ball is at rest")


def box_closes(test, game):
    closed = xwin.wait_until(
        lambda: not [w for w in xwin.find_windows("Torvimo") if w != game.window], 10)
    test.assertTrue(closed, "the box closed")


def next_game(test, game, pads, slot, held=False):
    """After a game's end: the pad's A chooses the box's OK and its Start the next game, which
    starts at rest unless a direction is held."""
    e2e.wait_for_box(game, 45)
    pads.press(slot, A)
    box_closes(test, game)
    # The last game's frame as it shows once drawn again where the box was: on a loaded machine
    # a shot may still show part of the box, and the last frame, whole, would then pass for
    # the next game's first.
    before = game.ball(game.first_frame())
    pads.press(slot, START)
    cols, rows = game.ball(game.first_frame(unlike=before))
    if not held:
        test.assertEqual((cols[0], rows[0]), REST, "the next game started")


def wakeups(process, seconds):
    """How many times the program's main thread woke in that many seconds: a timer of a
    frame's worth wakes it sixty times a second."""
    def count():
        with open(f"/proc/{process.pid}/task/{process.pid}/status") as f:
            return int(next(line.split()[1] for line in f
                            if line.startswith("voluntary_ctxt_switches")))
    before = count()
    time.sleep(seconds)
    return count() - before


def closes_cleanly(test, game):
    rc, out, err = game.close()
    test.assertEqual((rc, out, err), (0, "", ""))


class PadGame(unittest.TestCase):
    def test_a_pad_alone_plays_two_games(self):
        program, env, pads = pad_program(GAME)
        game = start_game(program, env)
        try:
            # Plugged in once the program runs: the system's notice alone makes it seen, and
            # read. A button held as it comes counts only once let go, so Start waits.
            reads = pads.calls()
            pads.set(0)
            self.assertTrue(xwin.wait_until(lambda: pads.calls() > reads + 8, 5), "pad seen")
            pads.press(0, START)
            cols, rows = game.ball(game.first_frame())
            self.assertEqual((cols[0], rows[0]), REST, "Start started the game")

            # A tap on the d-pad sends the ball right along its row; then a push of the stick
            # turns it down. Between two shots a ball so slow moves less than half the field.
            pads.set(0, RIGHT)
            time.sleep(0.1)
            pads.set(0)
            dx, dy = heading(game)
            self.assertGreater(dx, 0, "the d-pad sent the ball right")
            self.assertEqual(dy, 0, "along its row")
            pads.set(0, x=0.1, y=-0.9)
            time.sleep(0.06)
            pads.set(0)
            # The first shot may straddle the push.
            heading(game)
            dx, dy = heading(game)
            self.assertGreater(dx, 0, "still right")
            self.assertGreater(dy, 0, "the stick pushed down turned the ball down")

            next_game(self, game, pads, 0)

            # Read every frame while the pad is there; once it has gone, neither read nor
            # woken for it. Checked with the box of the game's end up, when nothing else runs.
            e2e.wait_for_box(game, 45)
            reads = pads.calls()
            time.sleep(0.5)
            self.assertGreater(pads.calls() - reads, 10, "the pad is read while connected")
            pads.lose(0)
            time.sleep(2.5)
            reads = pads.calls()
            woken = wakeups(game.process, 1)
            self.assertEqual(pads.calls(), reads, "no pad, no reading")
            self.assertLess(woken, 20, "no pad, no timer")
        finally:
            closes_cleanly(self, game)


class PadTwo(unittest.TestCase):
    def test_two_pads_drift_buttons_without_a_rule_and_a_pad_lost_mid_hold(self):
        # Windows 7's XInput, where 1.4 is missing.
        program, env, pads = pad_program(GAME, ("xinput9_1_0.dll",),
                                         "xinput1_4=d;xinput9_1_0=n")
        pads.set(0)
        # Short of half way and every button that steers nothing.
        pads.set(1, UNMAPPED, x=0.45, y=-0.45)
        game = start_game(program, env)
        try:
            pads.press(0, START)
            cols, rows = game.ball(game.first_frame())
            self.assertEqual((cols[0], rows[0]), REST)
            stays_at_rest(self, game)

            # One pad's d-pad and the other's stick past half way steer together; letting go
            # of one pad's arrow leaves the other's held.
            pads.set(0, RIGHT)
            pads.set(1, UNMAPPED, x=0.45, y=-0.6)
            both = xwin.wait_until(lambda: all(o != r for o, r in zip(origin(game), REST)), 5)
            pads.set(0)
            self.assertTrue(both, "both pads steer")
            # Start presses again what a pad holds (a pad has no key repeat): the next game
            # moves, but not across.
            next_game(self, game, pads, 0, held=True)
            _, moved = first_move(game)
            self.assertEqual(moved[0], REST[0], "Right was let go")
            self.assertNotEqual(moved[1], REST[1], "Down is still held")

            # A pad unplugged while it holds a direction lets it go.
            pads.lose(1)
            next_game(self, game, pads, 0)
            stays_at_rest(self, game)
        finally:
            closes_cleanly(self, game)


class PadFlood(unittest.TestCase):
    def test_a_flood_of_changes_leaves_nothing_held(self):
        program, env, pads = pad_program(GAME)
        pads.set(0)
        game = start_game(program, env)
        try:
            pads.press(0, START)
            game.first_frame()
            # Pads coming and going and every control changing, thousands of times a second,
            # Start and A among them.
            rng = random.Random(29)
            writes = 0
            end = time.monotonic() + 3
            while time.monotonic() < end:
                slots = [None if rng.random() < 0.3 else
                         (rng.getrandbits(16), rng.randint(-FULL, FULL), rng.randint(-FULL, FULL))
                         for _ in range(4)]
                pads.slots = slots
                pads.write()
                writes += 1
            print(f"\n{writes / 3:.0f} changes a second", file=sys.stderr)
            pads.slots = [None] * 4
            pads.set(0)
            # The game the flood left running ends; then nothing is held.
            next_game(self, game, pads, 0)
            stays_at_rest(self, game)
            pads.set(0, DOWN)
            _, moved = first_move(game)
            self.assertEqual(moved[0], REST[0], "the pad still steers, down")
        finally:
            closes_cleanly(self, game)


class PadGameLength(unittest.TestCase):
    def test_a_game_with_a_pad_lasts_thirty_seconds(self):
        """On the real clock, with a pad connected and steering: 30.0 s from Start to the
        result by the game's own clock, and the box 30 s after the pad's Start."""
        measured = os.environ.get("TORVIMO_MEASURED")
        self.assertTrue(measured and os.path.exists(measured),
                        "TORVIMO_MEASURED names the game with a tick counter")
        program, env, pads = pad_program(measured)
        pads.set(0)
        game = start_game(program, env)
        try:
            started = time.monotonic()
            pads.press(0, START)
            pads.set(0, RIGHT)
            time.sleep(0.4)
            pads.set(0, y=-1)
            time.sleep(0.4)
            pads.set(0)
            box, length = e2e.wait_for_timed_box(game, started)
            e2e.check_timed_end(self, box, length, "the pad's Start")
        finally:
            rc, out, err = game.close()
        figures = e2e.measured_figures(self, rc, out, err)
        self.assertGreaterEqual(int(figures["frame_ticks"]), 999)
        self.assertLessEqual(int(figures["frame_ticks"]), 1001)


def mapped(process, name):
    """Whether the Wine process has a DLL of that name mapped."""
    with open(f"/proc/{process.pid}/maps") as f:
        return name in f.read().lower()


class NoXInput(unittest.TestCase):
    def check_keyboard_game(self, program, overrides, loaded):
        env = {"WINEDLLOVERRIDES": f"{program.prefix.env['WINEDLLOVERRIDES']};{overrides}"}
        game = start_game(program, env)
        try:
            self.assertEqual(mapped(game.process, "xinput"), loaded)
            game.key("F2")
            cols, rows = game.ball(game.first_frame())
            self.assertEqual((cols[0], rows[0]), REST)
            game.hold("Right", 0.2)
            _, moved = first_move(game)
            self.assertEqual(moved[1], REST[1], "the keys steer, right")
        finally:
            closes_cleanly(self, game)

    def test_wine_s_own_xinput_and_none_at_all(self):
        """The game plays by keyboard, and says nothing, with Wine's XInput and no pad, and
        with no XInput at all."""
        program = e2e.Program(GAME)
        with self.subTest("Wine's XInput"):
            self.check_keyboard_game(program, "xinput1_4,xinput9_1_0=b", True)
        with self.subTest("no XInput"):
            self.check_keyboard_game(program, "xinput1_4,xinput9_1_0=d", False)


if __name__ == "__main__":
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
