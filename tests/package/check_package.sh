#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root, validates
# what it installs for the desktop, and starts the installed program under Xvfb.
#   check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
id=org.torvimo.Torvimo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/torvimo_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 qt6-wayland fonts-ipafont-gothic; do
    [[ $depends == *"$needed"* ]] || fail "the package does not depend on $needed"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -qx "StartupWMClass=$id" "$share/applications/$id.desktop" || fail "desktop entry names another window class"
for size in 16 32 48 64 128 256; do
    file -b "$share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
        fail "no ${size}-pixel icon"
done
grep -q "<svg" "$share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

# The installed program opens its window, plays, and closes cleanly.
xvfb-run -a -n 140 -s "-screen 0 1024x768x24 -nolisten tcp" \
    python3 "$source/tests/x11/e2e.py" "$root/usr/bin/torvimo" Desktop
echo "package checks passed"
