#!/usr/bin/env bash
# Builds the Debian package as a distribution would: its own build tree, configured with the
# compiler and linker flags of dpkg-buildflags with every hardening feature on, no tests and no
# benchmarks. Prints the path of the package; everything else goes to the standard error.
#   build-deb.sh BUILD_DIR
set -euo pipefail
build=$(realpath -m "$1")
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
flag() { dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS, so the preprocessor's flags join the compiler's, as debhelper does.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DTORVIMO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" >&2
cmake --build "$build" -j "$(nproc)" >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >&2)
ls "$build"/package/torvimo_*.deb
