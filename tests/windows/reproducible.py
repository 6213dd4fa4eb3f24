"""Two builds of the same sources give the same torvimo.exe, zip, uninstaller and
installer, byte for byte: the sources copied to another folder and built there, in a build
folder of another name, at another time, against the build under test. Neither program holds
the folder it was built in, the program's header carries no time stamp, and the installer
keeps no file's time.

    reproducible.py SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE BUILD_TYPE
"""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = TOOLCHAIN = BUILD_TYPE = None


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def one(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        raise AssertionError(f"expected one {pattern}, found {found}")
    return found[0]


class Reproducible(unittest.TestCase):
    def test_second_build_elsewhere_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="torvimo-again-") as other:
            source = os.path.join(other, "sources")
            build = os.path.join(other, "another-build")
            # The sources as they are, without their history or build folders.
            shutil.copytree(SOURCE, source, symlinks=True, ignore=lambda folder, names: [
                n for n in names if folder == SOURCE and (n.startswith("build") or n == ".git")])
            quiet = dict(check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja",
                            f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(source, TOOLCHAIN)}",
                            f"-DCMAKE_BUILD_TYPE={BUILD_TYPE}", "-DBUILD_TESTING=OFF"], **quiet)
            subprocess.run(["cmake", "--build", build, "-j2", "--target", "torvimo",
                            "package-windows"], **quiet)

            pairs = {"torvimo.exe": (os.path.join(BUILD, "torvimo.exe"),
                                     os.path.join(build, "torvimo.exe")),
                     "zip": (one(os.path.join(BUILD, "torvimo-*-win64.zip")),
                             one(os.path.join(build, "torvimo-*-win64.zip"))),
                     "uninstall.exe": (os.path.join(BUILD, "package", "uninstall.exe"),
                                       os.path.join(build, "package", "uninstall.exe")),
                     "installer": (one(os.path.join(BUILD, "torvimo-*-win64-setup.exe")),
                                   one(os.path.join(build, "torvimo-*-win64-setup.exe")))}
            for name, (first, second) in pairs.items():
                print(f"\n{name}: {sha256(first)} {first}\n{name}: {sha256(second)} {second}",
                      file=sys.stderr)
            for name, (first, second) in pairs.items():
                self.assertEqual(sha256(first), sha256(second), f"{name} differs")

            for program, folders in ((pairs["torvimo.exe"][0], (SOURCE, BUILD)),
                                     (pairs["torvimo.exe"][1], (source, build))):
                text = subprocess.run(["strings", "-a", program], check=True,
                                      capture_output=True, text=True).stdout
                for folder in folders:
                    self.assertNotIn(folder, text, f"{program} names its build folder")
            header = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", "-p",
                                     pairs["torvimo.exe"][0]], check=True, capture_output=True,
                                    text=True).stdout
            stamp = [line for line in header.splitlines() if line.startswith("Time/Date")]
            self.assertEqual(stamp, ["Time/Date\t\tThu Jan  1 00:00:00 1970"])


if __name__ == "__main__":
    SOURCE, BUILD, TOOLCHAIN, BUILD_TYPE = (os.path.abspath(sys.argv[1]),
                                            os.path.abspath(sys.argv[2]), sys.argv[3],
                                            sys.argv[4])
    del sys.argv[1:5]
    unittest.main(verbosity=2)
