#!/usr/bin/env bash
# Builds the Debian packages twice from the same sources, in two different folders, one after
# the other with another time zone and umask, and fails unless every package is byte for byte
# the same.
#   check_reproducible.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Each build's output goes to a log, shown when the build fails.
build() {
    "$source/packaging/build-deb.sh" "$1" -b >"$work/log" 2>&1 ||
        { tail -50 "$work/log"; fail "the build in $1 failed"; }
}
(export TZ=UTC && umask 022 && build "$work/first")
(export TZ=Pacific/Kiritimati && umask 077 && build "$work/second/elsewhere")

mapfile -t debs < <(cd "$work/first" && ls ./*.deb)
[[ ${#debs[@]} -gt 0 ]] || fail "the first build made no package"
[[ $(cd "$work/second/elsewhere" && ls ./*.deb) == "$(printf '%s\n' "${debs[@]}")" ]] ||
    fail "the two builds made different packages"
for deb in "${debs[@]}"; do
    first=$work/first/$deb
    second=$work/second/elsewhere/$deb
    sha256sum "$first" "$second"
    cmp "$first" "$second" || fail "${deb#./} differs between the two builds"
done
echo "both builds gave the same packages"
