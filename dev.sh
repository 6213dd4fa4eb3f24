#!/usr/bin/env bash
# Sets up a Debian machine for Torvimo, builds it, and plays or tests it.
#   ./dev.sh play   install what is missing, build, run the game
#   ./dev.sh test   install what is missing, build, run every test, then the sanitized
#                   tests and a minute of fuzzing
#   ./dev.sh package  install what is missing, build the Debian package in build-deb
#   ./dev.sh windows  install what is missing, cross-build the Windows program and pack
#                   its portable zip and installer, all in build-win
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-wayland libgl-dev nlohmann-json3-dev
    fonts-ipafont-gothic
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-apps x11-utils imagemagick python3 openbox metacity wmctrl libxcb1-dev
    weston desktop-file-utils appstream dpkg-dev file lintian groff-base python3-debian
    clang libclang-rt-14-dev valgrind stress-ng
    chromium python3-websocket
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine nsis icoutils
    libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build
}

# The Windows program, cross-built with mingw-w64, and its packages; its tests run under Wine.
build_windows() {
    cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-win --target all package-windows
}

# The rules, the drawing and the offscreen window again, under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
sanitized() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVIMO_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all" >/dev/null
    cmake --build build-asan
    ctest --test-dir build-asan -L 'unit|offscreen' --output-on-failure -j "$(nproc)"
}

# Arbitrary event sequences against the rules, for a bounded time, from the kept corpus.
fuzz() {
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIMO_BENCH=OFF \
        -DTORVIMO_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
    cmake --build build-fuzz --target game_fuzz
    local found
    found=$(mktemp -d)
    ./build-fuzz/tests/fuzz/game_fuzz -max_total_time="$1" -print_final_stats=1 "$found" tests/fuzz/corpus
    rm -rf "$found"
}

case "${1:-}" in
play)
    install_missing
    build
    exec ./build/torvimo
    ;;
package)
    install_missing
    packaging/build-deb.sh build-deb
    ;;
test)
    install_missing
    build
    sanitized
    fuzz "${FUZZ_SECONDS:-60}"
    build_windows
    ctest --test-dir build-win --output-on-failure -j "$(nproc)"
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
windows)
    install_missing
    build_windows
    ;;
*)
    echo "usage: $0 play|test|package|windows" >&2
    exit 2
    ;;
esac
