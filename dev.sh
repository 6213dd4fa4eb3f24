#!/usr/bin/env bash
# Sets up a Debian machine for Torvimo, builds it, and plays or tests it.
#   ./dev.sh play   install what is missing, build, run the game
#   ./dev.sh test   install what is missing, build every build, and run every test of all
#                   of them side by side: the rules, the sanitized rules, a minute of
#                   fuzzing, the Linux, Windows and browser programs end to end, the packages
#   ./dev.sh test quick   on a machine where all is installed: build what is built already
#                   and run the rules, the frames, the offscreen window and one end-to-end
#                   case of each backend built
#   ./dev.sh test linux|windows|web   install, build and test that backend alone
#   ./dev.sh package  install what is missing, build the Debian source and binary packages
#                   from debian/ in build-deb
#   ./dev.sh windows  install what is missing, cross-build the Windows program and pack
#                   its portable zip and installer, all in build-win
#   ./dev.sh web    install what is missing, build the web page in build-web and serve it
#                   on 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")"

# What building and playing the game needs; `play` installs only these. The build compiles
# the window description with python3.
play_packages=(
    build-essential cmake ninja-build pkg-config python3
    qt6-base-dev qt6-wayland libxcb1-dev libsdl2-dev
    fonts-ipafont-gothic
)
# What the tests, the Debian package and the Windows build add.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-apps x11-utils imagemagick python3 openbox metacity wmctrl
    weston desktop-file-utils appstream dpkg-dev debhelper file lintian groff-base python3-debian
    mutter kwin-wayland kwin-style-breeze dbus
    clang libclang-rt-14-dev valgrind stress-ng
    chromium firefox-esr webkit2gtk-driver
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine nsis icoutils
    libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
)

# The browser build: emscripten, node for its tools and tests, terser for the page's own
# scripts, googletest's sources, and the three engines the page's tests run in, WebKitGTK's
# under an X server of its own.
web_packages=(emscripten nodejs terser googletest python3 chromium firefox-esr webkit2gtk-driver xvfb)

# Installs those of the given packages that are missing.
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# The game, and with `all` its tests and benchmarks too. The configure says which optional
# parts it builds, and why not the others.
build() {
    if [ "${1:-}" = all ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTORVIMO_BENCH=ON
        cmake --build build
    else
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build build --target torvimo
    fi
}

# The Windows program, cross-built with mingw-w64, and its packages; its tests run under Wine.
build_windows() {
    cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build build-win --target all package-windows
}

# The game as a web page, its single-file zip and its unit tests (under node), in build-web.
build_web() {
    cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build build-web
}

# The browser tests' node packages, exactly as the lock file pins them; the browsers are
# Debian's, so puppeteer downloads none. Debian's nodejs leaves npm to a package of its own.
web_test_setup() {
    command -v npm >/dev/null || install_missing npm
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund
}

# Serves the page to this machine alone, with the type browsers want for WebAssembly.
serve_web() {
    local port=${PORT:-8000}
    echo "Torvimo: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops)"
    cd build-web/page
    exec python3 -c 'import http.server, sys
http.server.SimpleHTTPRequestHandler.extensions_map[".wasm"] = "application/wasm"
http.server.test(HandlerClass=http.server.SimpleHTTPRequestHandler, port=int(sys.argv[1]), bind="127.0.0.1")' "$port"
}

# The rules, the drawing and the offscreen window again, under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails a test); their tests are named asan.*.
build_sanitized() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVIMO_BENCH=OFF \
        -DTORVIMO_TEST_PREFIX=asan. -DTORVIMO_END_TO_END=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    cmake --build build-asan
}

# Arbitrary event sequences against the rules from the kept corpus, for FUZZ_SECONDS (a
# minute by default): the test `fuzz` of this build.
build_fuzz() {
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIMO_BENCH=OFF \
        -DTORVIMO_FUZZ=ON -DTORVIMO_FUZZ_SECONDS="${FUZZ_SECONDS:-60}" \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
    cmake --build build-fuzz --target game_fuzz
}

# Runs the tests of the given builds in two CTest runs over them all (see tests/CMakeLists.txt):
# first all but the cases about time side by side, each test taking its share of the
# processors from tests/resources.json; then the cases about time, with nothing else on the
# machine. Wine's prefix template, made in the first run, is kept for the second. Further
# arguments go to both runs; a failure in the first does not stop the second.
run_tests() {
    local builds=()
    while [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; do
        builds+=("$1")
        shift
    done
    mkdir -p build-tests
    for b in "${builds[@]}"; do
        echo "subdirs(\"$PWD/$b\")"
    done >build-tests/CTestTestfile.cmake
    local status=0
    ctest_run -LE calm -FC wine_template "$@" || status=1
    ctest_run -L calm "$@" || status=1
    return $status
}

ctest_run() {
    ctest --test-dir build-tests --resource-spec-file "$PWD/tests/resources.json" \
        -j "${TEST_JOBS:-8}" --output-on-failure --no-tests=ignore "$@"
}

case "${1:-}" in
play)
    install_missing "${play_packages[@]}"
    build
    exec ./build/torvimo
    ;;
package)
    install_missing "${play_packages[@]}" "${test_packages[@]}"
    packaging/build-deb.sh build-deb
    ;;
test)
    case "${2:-}" in
    "")
        install_missing "${play_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
        build all
        build_sanitized
        build_fuzz
        build_windows
        web_test_setup
        build_web
        run_tests build build-asan build-fuzz build-win build-web
        ;;
    quick)
        build all
        others=()
        for b in build-win build-web; do
            if [ -f "$b/build.ninja" ]; then
                cmake --build "$b"
                others+=("$b")
            fi
        done
        run_tests build "${others[@]}" -L 'unit|offscreen|quick'
        ;;
    linux)
        install_missing "${play_packages[@]}" "${test_packages[@]}"
        build all
        build_sanitized
        build_fuzz
        run_tests build build-asan build-fuzz
        ;;
    windows)
        install_missing "${play_packages[@]}" "${test_packages[@]}"
        build_windows
        run_tests build-win
        ;;
    web)
        install_missing "${play_packages[@]}" "${web_packages[@]}"
        web_test_setup
        build_web
        run_tests build-web
        ;;
    *)
        echo "usage: $0 test [quick|linux|windows|web]" >&2
        exit 2
        ;;
    esac
    ;;
windows)
    install_missing "${play_packages[@]}" "${test_packages[@]}"
    build_windows
    ;;
web)
    install_missing "${play_packages[@]}" "${web_packages[@]}"
    build_web
    serve_web
    ;;
*)
    echo "usage: $0 play|test [quick|linux|windows|web]|package|windows|web" >&2
    exit 2
    ;;
esac
