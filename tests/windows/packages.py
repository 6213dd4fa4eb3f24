"""The Windows packages under Wine, each in a fresh prefix: the portable zip unpacked and
run where it lies, and the installer run silently, its files, shortcut and registry entry
checked, the game started from its shortcut, the installed game played, and the uninstaller
run, leaving nothing behind.

The program in each package is checked to be the built torvimo.exe, stripped as the packages
strip it, byte for byte; it is played (Start, frames, steering) and closed, but no game is
waited out here: the game's end and the result box are wine.FullGame's, on the same code
with a fast clock, and the game's length on the real clock is wine.GameLength's, on the
built program. Run under xvfb-run:

    packages.py BUILD_DIR Zip|Installer
"""

import filecmp
import glob
import os
import pwd
import re
import subprocess
import sys
import tempfile
import time
import lzma
import unittest
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "x11"))
import e2e  # noqa: E402
import wineprefix  # noqa: E402
import xwin  # noqa: E402

BUILD = None
SOURCE = os.path.abspath(os.path.join(here, "..", ".."))
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Torvimo"
# What Windows itself provides, its C run-time msvcrt.dll among them; libstdc++, libgcc and
# winpthread are linked into the program.
SYSTEM_DLLS = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "WINMM.dll", "ole32.dll", "msvcrt.dll"}


STARTED = time.monotonic()


def step(text):
    """A line on the test's progress, so that a run cut short by its time limit shows where
    it was."""
    print(f"[{time.monotonic() - STARTED:5.1f} s] {text}", file=sys.stderr, flush=True)


def built(pattern):
    found = glob.glob(os.path.join(BUILD, pattern))
    if len(found) != 1:
        raise AssertionError(f"expected one {pattern} in {BUILD}, found {found}")
    return found[0]


def documents():
    """The documents both packages carry beside the program, for a Windows player."""
    names = ["README.txt"]
    if os.path.exists(os.path.join(SOURCE, "LICENSE")):
        names.append("LICENSE.txt")
    return names


def stripped_build(folder):
    """The built torvimo.exe stripped into folder as the packages strip it, with the strip
    of the build and no time in the header."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        strip = re.search(r"^CMAKE_STRIP:FILEPATH=(.+)$", f.read(), re.MULTILINE).group(1)
    stripped = os.path.join(folder, "torvimo.exe")
    subprocess.run([strip, "-o", stripped, os.path.join(BUILD, "torvimo.exe")], check=True,
                   env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
    return stripped


def assert_built_program(test, program):
    """program is the built game, stripped: the program the other Wine cases play."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    test.assertTrue(filecmp.cmp(program, stripped_build(folder.name), shallow=False),
                    f"{program} is the built torvimo.exe, stripped")


def play(test, game):
    """Start, the first frame with the ball at rest, and steering."""
    step("the window is up; a game")
    game.key("F2")
    shot = game.first_frame()
    cols, rows = game.ball(shot)
    test.assertEqual((cols[0], rows[0]), (20, 12),
                     f"the ball at rest at its start: {game.describe(shot)}")
    game.hold("Right", 0.4)
    test.assertTrue(xwin.wait_until(lambda: game.ball(game.shot())[0][0] != 20, 5),
                    "Right moved the ball")


def installed_game_running(prefix):
    return any(line.lower().endswith(r"\programs\torvimo\torvimo.exe")
               for line in prefix.processes())


def installer_texts(program):
    """An NSIS program's script and strings, unpacked from its solidly compressed data: the
    texts it shows, in UTF-16 as a Unicode installer keeps them."""
    with open(program, "rb") as f:
        data = f.read()
    # The first header: flags, a signature, "NullsoftInst" and two lengths, then the data,
    # which begins with the LZMA properties.
    start = data.index(b"\xef\xbe\xad\xdeNullsoftInst") - 4 + 28
    props = data[start:start + 5]
    filters = [{"id": lzma.FILTER_LZMA1, "dict_size": int.from_bytes(props[1:5], "little"),
                "lc": props[0] % 9, "lp": props[0] // 9 % 5, "pb": props[0] // 45}]
    unpacked = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=filters)
    return unpacked.decompress(data[start + 5:], max_length=4 << 20)


def files_under(root):
    return {os.path.relpath(os.path.join(top, name), root)
            for top, dirs, names in os.walk(root) for name in dirs + names}


class Zip(unittest.TestCase):
    def test_unpacked_program_runs_alone(self):
        package = built("torvimo-*-win64.zip")
        folder = os.path.basename(package)[:-len(".zip")]
        with zipfile.ZipFile(package) as archive:
            names = {n for n in archive.namelist() if not n.endswith("/")}
            self.assertEqual(names, {f"{folder}/{n}" for n in ["torvimo.exe", *documents()]})
            unpacked = tempfile.TemporaryDirectory()
            self.addCleanup(unpacked.cleanup)
            archive.extractall(unpacked.name)
        program = os.path.join(unpacked.name, folder, "torvimo.exe")
        assert_built_program(self, program)

        # Texts for Windows: CR LF line endings throughout, and the README tells what a
        # player on Windows needs, the warning about an unsigned program among it.
        for name in documents():
            with open(os.path.join(unpacked.name, folder, name), "rb") as f:
                text = f.read()
            self.assertIn(b"\r\n", text, name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), f"a bare LF in {name}")
            self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), f"a bare CR in {name}")
        with open(os.path.join(unpacked.name, folder, "README.txt"), encoding="utf-8") as f:
            readme = f.read()
        for words in ("Arrow keys", "F2", "torvimo.exe", "Windows protected your PC",
                      "More info", "Run anyway", "MIT licence", "Windows 7"):
            self.assertIn(words, readme)

        # One file: it needs no DLL beside it, only those of the system.
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], check=True,
                                 capture_output=True, text=True).stdout
        dlls = {line.split(":", 1)[1].strip() for line in headers.splitlines()
                if "DLL Name:" in line}
        self.assertLessEqual(dlls, SYSTEM_DLLS)
        resources = subprocess.run(["wrestool", "-l", program], check=True, capture_output=True,
                                   text=True).stdout
        self.assertIn("--type=14 --name='MAINICON'", resources)  # the icon's group
        self.assertIn("--type=16", resources)  # version information
        self.assertIn("--type=24", resources)  # application manifest

        step("making a prefix")
        with wineprefix.Prefix() as prefix:
            step("starting the unpacked program")
            game = e2e.Torvimo(program=e2e.Program(program, prefix))
            try:
                play(self, game)
            finally:
                rc, out, err = game.close()
            self.assertEqual((rc, out, err), (0, "", ""), "closing mid-game ends cleanly")


class Installer(unittest.TestCase):
    def test_install_play_and_uninstall(self):
        setup = built("torvimo-*-win64-setup.exe")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A per-user installer: it asks Windows for no administrator rights.
        manifest = subprocess.run(["wrestool", "-x", "--raw", "--type=24", setup], check=True,
                                  capture_output=True, text=True).stdout
        self.assertIn('requestedExecutionLevel level="asInvoker"', manifest)
        # Its title names the version, it shows the licence, and its footer names the game
        # rather than the NSIS that built it.
        texts = installer_texts(setup)
        version = re.search(r"torvimo-(.+)-win64-setup\.exe$", setup).group(1)
        self.assertIn(f"Torvimo {version}".encode("utf-16-le"), texts)
        self.assertNotIn("Nullsoft Install System".encode("utf-16-le"), texts)
        # So does the uninstaller's, a program of its own that the installer carries.
        uninstaller_texts = installer_texts(built("package/uninstall.exe"))
        self.assertIn(f"Torvimo {version}".encode("utf-16-le"), uninstaller_texts)
        self.assertNotIn("Nullsoft Install System".encode("utf-16-le"), uninstaller_texts)
        if "LICENSE.txt" in documents():
            with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
                licence_line = f.read().splitlines()[2]
            self.assertIn(licence_line.encode("utf-16-le"), texts, "the licence page")
        step("making a prefix")
        with wineprefix.Prefix() as prefix:
            user = prefix.drive_c("users", pwd.getpwuid(os.getuid()).pw_name)
            before = files_under(user)

            # A silent install, with no administrator rights asked for.
            step("installing")
            self.assertEqual(prefix.run([setup, "/S"], **quiet).returncode, 0)
            prefix.wait()
            installed = os.path.join(user, "AppData", "Local", "Programs", "Torvimo")
            self.assertEqual(sorted(os.listdir(installed)),
                             sorted(["torvimo.exe", "uninstall.exe", *documents()]))
            assert_built_program(self, os.path.join(installed, "torvimo.exe"))
            self.assertTrue(filecmp.cmp(os.path.join(installed, "uninstall.exe"),
                                        built("package/uninstall.exe"), shallow=False))
            shortcut = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows",
                                    "Start Menu", "Programs", "Torvimo.lnk")
            target = r"Local\Programs\Torvimo\torvimo.exe"
            with open(shortcut, "rb") as f:
                link = f.read()
            self.assertTrue(target.encode() in link or target.encode("utf-16-le") in link,
                            "the shortcut starts the installed program")

            step("checking the uninstall entry")
            entry = prefix.run(["reg", "query", UNINSTALL_KEY], capture_output=True,
                               text=True).stdout
            values = {line.split()[0]: line.split(None, 2)[2] for line in entry.splitlines()
                      if "REG_" in line}
            self.assertEqual(values["DisplayName"], "Torvimo")
            self.assertTrue(values["InstallLocation"].endswith(r"\Programs\Torvimo"))
            uninstaller = values["InstallLocation"] + r"\uninstall.exe"
            self.assertEqual(values["UninstallString"], f'"{uninstaller}"')
            self.assertEqual(values["QuietUninstallString"], f'"{uninstaller}" /S')

            # The shortcut starts the installed game. Wine's start returns as soon as it has
            # opened a shortcut, /wait or not, so the game is followed by its window and its
            # process in the prefix.
            program = e2e.Program(os.path.join(installed, "torvimo.exe"), prefix)
            windows_shortcut = r"C:\users" + shortcut[len(prefix.drive_c("users")):].replace(
                "/", "\\")
            step("starting the game from its shortcut")
            self.assertEqual(prefix.run(["start", windows_shortcut], **quiet).returncode, 0)
            windows = xwin.find_windows("Torvimo", 30)
            self.assertEqual(len(windows), 1, "the shortcut started the game")
            self.assertTrue(installed_game_running(prefix))
            xwin.request_close(windows[0])
            self.assertTrue(xwin.wait_until(lambda: not installed_game_running(prefix), 20),
                            "the game started from the shortcut ended when closed")

            # While the installed game runs, neither a silent uninstall nor a silent install
            # over it changes anything: both fail. The game then still plays, and ends
            # cleanly. It holds its mutex from its start: no game need be under way.
            step("starting the installed game")
            game = e2e.Torvimo(program=program)
            try:
                installed_files = files_under(user)
                # Started plainly, as the uninstall commands registered start it, the
                # uninstaller fails with exit code 2 and changes nothing; asked for nothing,
                # it asks the player to close the game, and fails when cancelled.
                step("uninstalling while the game runs")
                self.assertEqual(prefix.run([uninstaller, "/S"], **quiet).returncode, 2,
                                 "the silent uninstaller failed while the game ran")
                self.assertEqual(files_under(user), installed_files, "nothing changed")
                asking = prefix.popen([uninstaller], **quiet)
                try:
                    boxes = xwin.find_windows(f"Torvimo {version} Uninstall", 30)
                    self.assertEqual(len(boxes), 1, "the uninstaller asks to close the game")
                    xwin.request_close(boxes[0])
                    self.assertEqual(asking.wait(wineprefix.TIMEOUT), 2,
                                     "the uninstaller failed when cancelled")
                finally:
                    if asking.poll() is None:
                        asking.kill()
                self.assertEqual(files_under(user), installed_files, "nothing changed")
                step("installing while the game runs")
                self.assertEqual(prefix.run([setup, "/S"], **quiet).returncode, 2,
                                 "the installer failed while the game ran")
                self.assertEqual(files_under(user), installed_files, "nothing changed")
                self.assertEqual(prefix.run(["reg", "query", UNINSTALL_KEY],
                                            **quiet).returncode, 0, "the entry stays")
                self.assertIsNone(game.process.poll(), "the game still runs")
                play(self, game)
            finally:
                rc, out, err = game.close()
            self.assertEqual((rc, out, err), (0, "", ""), "closing mid-game ends cleanly")

            # A silent uninstall takes away all of it. The uninstaller waits for the copy of
            # itself that removes the rest, so it goes itself, with its folder, at the next
            # start of Windows; nothing is left then.
            step("uninstalling")
            self.assertEqual(prefix.run([uninstaller, "/S"], **quiet).returncode, 0)
            prefix.wait()
            step("restarting Windows")
            prefix.restart()
            self.assertEqual(files_under(user) - before, set(), "left behind")
            self.assertNotEqual(prefix.run(["reg", "query", UNINSTALL_KEY], **quiet).returncode,
                                0, "the uninstall entry is gone")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
