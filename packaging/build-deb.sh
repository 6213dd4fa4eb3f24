#!/usr/bin/env bash
# Builds the Debian source package and the binary packages from debian/ with dpkg-buildpackage,
# in a copy of the source tree inside BUILD_DIR, so that nothing is written beside the tree.
# Prints the path of the game's package; everything else goes to the standard error. Options
# after the folder go to dpkg-buildpackage (-b: the binary packages alone).
#   build-deb.sh BUILD_DIR [OPTION...]
set -euo pipefail
build=$(realpath -m "$1")
shift
cd "$(dirname "$0")/.."
version=$(dpkg-parsechangelog -S Version)
copy=$build/torvimo-$version
rm -rf "$build"
mkdir -p "$copy"
# The files of the tree as it stands, tracked or new, but none that git ignores.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
        tar --null -T - -cf - | tar -xf - -C "$copy"
else
    tar --exclude='./build*' -cf - . | tar -xf - -C "$copy"
fi
(cd "$copy" && dpkg-buildpackage -us -uc -j"$(nproc)" "$@" >&2)
ls "$build/torvimo_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
