"""Fails when a source of the program includes a header from a part of the tree it may not
reach, naming the file, the line and the header. At the bottom display/, the drawing; on it
the neutral platform/, the components, and on that each backend (platform/qt, platform/win32,
platform/web), none of which knows another; beside platform/ the rules, game/, which uses
only the drawing and the toolkit-free run-time helpers of platform/rtl.h; app/ on top of all.
Above the program, support/ holds what the tests and the benchmarks share;
tests/ and bench/ each use it and the program, never each other. Includes within one folder
are its own affair.

    includes_test.py SOURCE_DIR
"""

import os
import re
import sys

BACKENDS = ("platform/qt", "platform/win32", "platform/web")
PROGRAM = ("app", "game", "platform", *BACKENDS, "display")
# What each folder's sources may include beside their own folder: folders, or single headers.
MAY_INCLUDE = {
    "display": (),
    "platform": ("display",),
    **{backend: ("platform", "display") for backend in BACKENDS},
    "game": ("display", "platform/rtl.h"),
    "app": PROGRAM[1:],
    "support": PROGRAM,
    "bench": ("support", *PROGRAM),
    "tests": ("support", *PROGRAM),
    "tests/fuzz": ("tests", "support", *PROGRAM),
    "tests/web_backend": ("tests", "support", *PROGRAM),
    # The tests' XInput, a DLL that stands in for the system's.
    "tests/windows": (),
}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'\s*#\s*include\s*[<"]([^>"]+)[>"]')


def headers_named(root, including, name):
    """Where in the tree a header of that name may come from: the including file's folder
    first, as the compiler looks, else every folder that holds one."""
    own = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, own)):
        return [own]
    return [os.path.normpath(os.path.join(folder, name)) for folder in MAY_INCLUDE
            if os.path.isfile(os.path.join(root, folder, name))]


def climbs(root):
    """Each include that reaches out of bounds, as a line to show."""
    found = []
    for top in {folder.split("/")[0] for folder in MAY_INCLUDE}:
        for folder, folders, files in os.walk(os.path.join(root, top)):
            folder = os.path.relpath(folder, root)
            # The web tests' installed packages.
            folders[:] = [name for name in folders if name != "node_modules"]
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                source = os.path.join(folder, name)
                if folder not in MAY_INCLUDE:
                    found.append(f"{source}: its folder has no place among the parts of the tree")
                    continue
                with open(os.path.join(root, source), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        for header in headers_named(root, source, match.group(1)):
                            there = os.path.dirname(header)
                            if there != folder and there not in MAY_INCLUDE[folder] \
                                    and header not in MAY_INCLUDE[folder]:
                                found.append(f"{source}:{number}: {folder}/ may not include "
                                             f"{header}")
    return sorted(found)


if __name__ == "__main__":
    faults = climbs(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)
