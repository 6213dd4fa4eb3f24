#!/usr/bin/env bash
# Builds the Debian package as a distribution would, checks it with lintian and against Debian's
# policy, unpacks it into a scratch root, validates what it installs for the desktop, and starts
# the installed program under Xvfb. The build is left in BUILD_DIR when one is given, made in
# the time zone UTC with the umask 022, for check_reproducible.sh to build again and compare.
#   check_package.sh SOURCE_DIR [BUILD_DIR]
set -euo pipefail
source=$1
id=org.torvimo.Torvimo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=${2:-$work/build}

fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(export TZ=UTC && umask 022 && "$source/packaging/build-deb.sh" "$build")
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The gamepads' library by its run-time package alone, as its shared library gives it.
for needed in libqt6widgets6 libqt6gui6 libsdl2-2.0-0 fonts-ipafont-gothic; do
    [[ $depends == *"$needed"* ]] || fail "the package does not depend on $needed"
done
[[ $depends != *libsdl2-dev* ]] || fail "the package depends on libsdl2-dev"
# The Wayland plugin is for Wayland sessions only: recommended, never required.
[[ $depends != *qt6-wayland* ]] || fail "the package depends on qt6-wayland"
[[ $(dpkg-deb -f "$deb" Recommends) == qt6-wayland ]] || fail "the package does not recommend qt6-wayland"

# Errors and warnings fail, in the source package as in the binary ones (the .changes names
# both); of the informational tags, those of a build without Debian's hardening flags fail too.
lintian --fail-on error,warning --display-info "${deb%.deb}.changes" 2>&1 | tee "$work/lintian" ||
    fail "lintian found errors or warnings"
! grep -q hardening-no- "$work/lintian" || fail "the program lacks hardening"

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
doc=$share/doc/torvimo

# A game's program lives in /usr/games, and the desktop entry starts it from there.
[[ -x $root/usr/games/torvimo && ! -e $root/usr/bin/torvimo ]] || fail "the program is not in /usr/games"
grep -qx "Exec=/usr/games/torvimo" "$share/applications/$id.desktop" ||
    fail "the desktop entry starts another program"

# The manual page and the change log are the sources compressed reproducibly (gzip -9n), and
# the page renders without a warning, as plain text (-P-cbou) to be searched.
cmp <(gzip -9nc "$source/docs/torvimo.6") "$share/man/man6/torvimo.6.gz" ||
    fail "the manual page is not docs/torvimo.6 compressed with gzip -9n"
cmp <(gzip -9nc "$source/debian/changelog") "$doc/changelog.gz" ||
    fail "the change log is not debian/changelog compressed with gzip -9n"
page=$(zcat "$share/man/man6/torvimo.6.gz" | groff -man -Tutf8 -ww -P-cbou 2>"$work/groff")
[[ ! -s $work/groff ]] || fail "groff warns about the manual page: $(cat "$work/groff")"
for said in F2 Alt+S Arrow Return Escape DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR; do
    [[ $page == *"$said"* ]] || fail "the manual page does not mention $said"
done

# The newest change-log entry is this package's version, signed by its maintainer.
zcat "$doc/changelog.gz" >"$work/changelog"
changelog=$(dpkg-parsechangelog -l "$work/changelog")
[[ $(sed -n 's/^Version: //p' <<<"$changelog") == "$(dpkg-deb -f "$deb" Version)" ]] ||
    fail "the change log's newest version is not the package's"
[[ $(sed -n 's/^Maintainer: //p' <<<"$changelog") == "$(dpkg-deb -f "$deb" Maintainer)" ]] ||
    fail "the change log is signed by someone other than the maintainer"

/usr/bin/python3 "$source/tests/package/check_copyright.py" "$doc/copyright" "$source"

desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
# Pedantic too, but for the capitals in the id, which the window class and the desktop entry's
# name share and reverse-domain ids allow.
hints=$(appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" |
    grep -E '^[EWIP]:' | grep -v 'cid-contains-uppercase-letter' || true)
[[ -z $hints ]] || fail "AppStream hints: $hints"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -qx "StartupWMClass=$id" "$share/applications/$id.desktop" || fail "desktop entry names another window class"
for size in 16 32 48 64 128 256; do
    file -b "$share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
        fail "no ${size}-pixel icon"
done
grep -q "<svg" "$share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

# The installed program opens its window, plays, and closes cleanly.
xvfb-run -a -n 140 -s "-screen 0 1024x768x24 -nolisten tcp" \
    python3 "$source/tests/x11/e2e.py" "$root/usr/games/torvimo" Desktop

# SDL comes with the gamepad plugin alone, from the program's private folder, once the window
# shows.
plugin=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/torvimo/gamepads.so
readelf -d "$plugin" | grep -q 'NEEDED.*libSDL2' || fail "no gamepad plugin that needs SDL"
! readelf -d "$root/usr/games/torvimo" | grep -q libSDL2 || fail "the program itself needs SDL"
xvfb-run -a -n 141 -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    "$1" & pid=$!
    for _ in $(seq 100); do
        grep -q "$2" /proc/$pid/maps && grep -q libSDL2 /proc/$pid/maps && { kill $pid; exit 0; }
        sleep 0.1
    done
    kill $pid; exit 1' _ "$root/usr/games/torvimo" "$plugin" ||
    fail "the installed program did not open its gamepad plugin"
# A plugin that cannot load leaves the keyboard, and nothing is said.
echo "not a library" >"$plugin"
for case in Steering Desktop; do
    xvfb-run -a -n 142 -s "-screen 0 1024x768x24 -nolisten tcp" \
        python3 "$source/tests/x11/e2e.py" "$root/usr/games/torvimo" $case
done
echo "package checks passed"
