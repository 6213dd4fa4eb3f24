"""How the built game starts from what it is given: displays it cannot reach, scale factors
out of reason, command-line arguments. Run with the game's path, then unittest arguments;
the cases that show a window need an X server (xvfb-run)."""

import hashlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import xwin  # noqa: E402


class Displays(unittest.TestCase):
    """A display that cannot be reached ends the program with one line and status 1."""

    CASES = [
        # (what, environment, a name the message must give)
        ("an X display that is not there", {"DISPLAY": ":9999"}, ":9999"),
        ("xcb chosen with no DISPLAY", {"QT_QPA_PLATFORM": "xcb"}, "DISPLAY"),
        ("wayland chosen with no compositor", {"QT_QPA_PLATFORM": "wayland"}, "wayland-0"),
        ("a Wayland display that is not there", {"WAYLAND_DISPLAY": "torvimo-none"},
         "torvimo-none"),
    ]

    def test_unreachable_display(self):
        for what, settings, name in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as runtime:
                env = {"PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": runtime, **settings}
                run = subprocess.run([e2e.GAME], env=env, capture_output=True, text=True,
                                     stdin=subprocess.DEVNULL, timeout=30)
                lines = run.stderr.splitlines()
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith("torvimo: "), lines[0])
                self.assertIn(name, lines[0])
                self.assertEqual(run.stdout, "")


def menu_bar(game):
    """A digest of the pixels of the game's menu bar."""
    shot = game.shot()
    _, y, _, _ = xwin.geometry(game.window)
    pixels = (shot.pixel(game.left + x, row) for row in range(y, game.top)
              for x in range(game.width))
    return hashlib.sha256(b"".join(bytes(p) for p in pixels)).hexdigest()


class ScaleFactor(unittest.TestCase):
    def test_values_out_of_reason_are_ignored_with_a_warning(self):
        for value in ("0", "-1", "nan", "inf", "1000", "0.1", "two"):
            with self.subTest(value):
                game = e2e.Torvimo(env={"QT_SCALE_FACTOR": value})
                try:
                    self.assertEqual(game.width, e2e.FIELD_W, "the window at its normal size")
                    game.key("F2")
                    cols, rows = game.ball(game.first_frame())
                    self.assertEqual((cols[0], cols[-1], rows[0]), (20, 35, 12))
                finally:
                    rc, out, err = game.close()
                self.assertEqual((rc, out), (0, ""))
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertIn("QT_SCALE_FACTOR", lines[0])
                self.assertIn(value, lines[0])


class Arguments(unittest.TestCase):
    """The program takes no command line: none of it reaches the toolkit."""

    ARGUMENTS = [
        ["-reverse"],
        ["-style", "windows", "-stylesheet", "/nonexistent.qss"],
        ["-platform", "offscreen"],
        ["-display", ":9999"],
        ["-qwindowtitle", "Other", "-name", "other", "-qwindowgeometry", "200x100+0+0"],
    ]

    def test_arguments_are_ignored(self):
        plain = e2e.Torvimo()
        try:
            reference = menu_bar(plain)
        finally:
            plain.close()
        for args in self.ARGUMENTS:
            with self.subTest(" ".join(args)):
                game = e2e.Torvimo(args=args)
                try:
                    self.assertEqual(game.width, e2e.FIELD_W)
                    props = subprocess.run(["xprop", "-id", str(game.window), "WM_CLASS"],
                                           capture_output=True, text=True).stdout
                    self.assertIn('"org.torvimo.Torvimo"', props)
                    self.assertEqual(menu_bar(game), reference, "the menu bar as without them")
                finally:
                    rc, out, err = game.close()
                self.assertEqual((rc, out, err), (0, "", ""))


if __name__ == "__main__":
    e2e.GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
