"""Plays a game under an X server and saves the screenshots the README and the AppStream
metainfo show. Run under xvfb-run with the path of the game:
    xvfb-run -s "-screen 0 1024x768x24" python3 docs/make-screenshots.py build/torvimo"""

import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "x11"))
import e2e  # noqa: E402
import xwin  # noqa: E402


def save(left, top, width, height, name):
    # ImageMagick's import reads each window itself: on a bare X server with no window
    # manager a plain root capture can miss the message box.
    subprocess.run(["/usr/bin/import", "-window", "root", "-crop",
                    f"{width}x{height}+{left}+{top}", "+repage", os.path.join(here, name)],
                   check=True)


e2e.GAME = os.path.abspath(sys.argv[1])
game = e2e.Torvimo()
x, y, w, h = xwin.geometry(game.window)
game.key("F2")
game.hold("Right", 0.3)
game.hold("Down", 0.2)
time.sleep(2.0)
save(x, y, w, h, "screenshot-play.png")
box, _ = e2e.wait_for_box(game, 45)
time.sleep(0.5)
bx, by, bw, bh = xwin.geometry(box)
left, top = min(x, bx), min(y, by)
save(left, top, max(x + w, bx + bw) - left, max(y + h, by + bh) - top, "screenshot-result.png")
game.close()
