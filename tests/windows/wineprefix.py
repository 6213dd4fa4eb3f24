"""Fresh Wine prefixes for running the Windows build of the game.

A prefix is made in a temporary folder, quietly (no debug output, no offer to fetch Mono or
Gecko), with the Japanese UI fonts that the game's texts use mapped to Debian's IPA fonts, so
that Japanese text shows real glyphs. Removed again, with its wineserver, when done. Where
TORVIMO_WINE_TEMPLATE names a prefix made so, a fresh prefix is a copy of it: making one takes
Wine many seconds of both processors, copying one a fraction of a second.

As a program:
    wineprefix.py make DIR          make a prefix in DIR (which must not exist or be empty)
    wineprefix.py template DIR      make the template prefix in DIR, unless the one there was
                                    finished by this Wine
    wineprefix.py remove DIR        end the prefix's Wine processes and delete it
    wineprefix.py run COMMAND...    run COMMAND with WINEPREFIX set to a fresh prefix, then
                                    remove the prefix; exits with COMMAND's status
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

# Wine's own faces (Tahoma for the menu bar, Marlett for the caption buttons), which Debian
# installs where this Wine does not look for them.
WINE_FONTS = "/usr/share/wine/fonts"

# Windows' Japanese UI faces, by their Japanese and English names, and the IPA face with the
# same spacing: proportional for the P faces and the UI face, fixed for the others.
FONT_REPLACEMENTS = {
    "ＭＳ Ｐゴシック": "IPAPGothic",
    "MS PGothic": "IPAPGothic",
    "MS UI Gothic": "IPAPGothic",
    "ＭＳ ゴシック": "IPAGothic",
    "MS Gothic": "IPAGothic",
}


# Seconds that any one step of Wine's may take before a test calls it hung.
TIMEOUT = 120


def registry_file():
    """The prefix's settings as a .reg file: UTF-16 with a byte-order mark, CRLF lines."""
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += [f'"{name}"="{face}"' for name, face in FONT_REPLACEMENTS.items()]
    # Wine draws the windows' frames itself, as Windows does, rather than leaving them to a
    # window manager: the whole window is then one X window, frame and all, with or without
    # a window manager.
    lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Decorated"="N"']
    text = "\r\n".join(lines) + "\r\n"
    return "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")


def environment(prefix, base=None):
    """The environment for running Wine in prefix."""
    env = dict(os.environ if base is None else base)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    return env


def make(prefix):
    """Makes the prefix at prefix and applies the settings; waits until Wine is idle."""
    env = environment(prefix)
    subprocess.run(["wineboot", "-i"], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    for font in glob.glob(os.path.join(WINE_FONTS, "*")):
        target = os.path.join(fonts, os.path.basename(font))
        if not os.path.exists(target):
            os.symlink(font, target)
    reg = os.path.join(prefix, "torvimo-settings.reg")
    with open(reg, "wb") as f:
        f.write(registry_file())
    subprocess.run(["wine", "reg", "import", reg], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=TIMEOUT)
    os.remove(reg)
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=TIMEOUT)


# Written last into a finished template: the version of the Wine that made it.
TEMPLATE_MARK = ".torvimo-template"


def template(prefix):
    """Makes the template prefix at prefix, or keeps the one there if this Wine finished it."""
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                             check=True, timeout=TIMEOUT).stdout
    mark = os.path.join(prefix, TEMPLATE_MARK)
    try:
        with open(mark, encoding="utf-8") as f:
            if f.read() == version:
                return
    except OSError:
        pass
    remove(prefix)
    make(prefix)
    with open(mark, "w", encoding="utf-8") as f:
        f.write(version)


def remove(prefix):
    """Ends every Wine process of the prefix and deletes it."""
    subprocess.run(["wineserver", "-k"], env=environment(prefix), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    shutil.rmtree(prefix, ignore_errors=True)


class Prefix:
    """A fresh prefix for the life of a with-block."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="torvimo-wine-")
        self.path = os.path.join(self.root, "prefix")
        self.env = environment(self.path)

    def __enter__(self):
        template = os.environ.get("TORVIMO_WINE_TEMPLATE")
        try:
            if template:
                shutil.copytree(template, self.path, symlinks=True)
            else:
                make(self.path)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        remove(self.path)
        shutil.rmtree(self.root, ignore_errors=True)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def run(self, args, timeout=TIMEOUT, **kwargs):
        """Runs a program under this prefix's Wine, as subprocess.run does, with no standard
        input; one that has not ended within timeout seconds fails with the prefix's
        processes named."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        try:
            return subprocess.run(["wine", *args], env=self.env, timeout=timeout, **kwargs)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{args} still running after {timeout} s; "
                                 f"running: {self.processes()}") from None

    def popen(self, args, **kwargs):
        return subprocess.Popen(["wine", *args], env=self.env, **kwargs)

    def wait(self, timeout=TIMEOUT):
        """Waits until every program of the prefix has ended and Wine has wound down."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Wine still running after {timeout} s: "
                                 f"{self.processes()}") from None

    def processes(self):
        """The command lines of the programs running in this prefix."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if f"WINEPREFIX={self.path}".encode() not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    found.append(f.read().replace(b"\0", b" ").decode(errors="replace").strip())
            except OSError:
                continue
        return found

    def restart(self):
        """Restarts Windows in the prefix: files marked for deletion at the next start go."""
        self.run(["wineboot", "-r"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 check=True)
        self.wait()


def main(argv):
    if len(argv) == 3 and argv[1] == "make":
        make(os.path.abspath(argv[2]))
        return 0
    if len(argv) == 3 and argv[1] == "template":
        template(os.path.abspath(argv[2]))
        return 0
    if len(argv) == 3 and argv[1] == "remove":
        remove(os.path.abspath(argv[2]))
        return 0
    if len(argv) >= 3 and argv[1] == "run":
        with Prefix() as prefix:
            return subprocess.run(argv[2:], env=prefix.env).returncode
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
