#!/usr/bin/env bash
# Builds the Debian packages twice from the same sources, in two different folders, one after
# the other with another time zone and umask, and fails unless every package is byte for byte
# the same. The first build may be one made already in UTC with the umask 022, such as
# check_package.sh leaves.
#   check_reproducible.sh SOURCE_DIR [FIRST_BUILD_DIR]
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=${2:-$work/first}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Each build's output goes to a log, shown when the build fails.
build() {
    "$source/packaging/build-deb.sh" "$1" -b >"$work/log" 2>&1 ||
        { tail -50 "$work/log"; fail "the build in $1 failed"; }
}
[[ -n ${2:-} ]] || (export TZ=UTC && umask 022 && build "$first")
(export TZ=Pacific/Kiritimati && umask 077 && build "$work/second/elsewhere")

mapfile -t debs < <(cd "$first" && ls ./*.deb)
[[ ${#debs[@]} -gt 0 ]] || fail "the first build made no package"
[[ $(cd "$work/second/elsewhere" && ls ./*.deb) == "$(printf '%s\n' "${debs[@]}")" ]] ||
    fail "the two builds made different packages"
for deb in "${debs[@]}"; do
    one=$first/$deb
    other=$work/second/elsewhere/$deb
    sha256sum "$one" "$other"
    cmp "$one" "$other" || fail "${deb#./} differs between the two builds"
done
echo "both builds gave the same packages"
