#!/usr/bin/env bash
# Runs the game natively on Wayland, in a headless Weston compositor of its own.
#   check_wayland.sh TORVIMO FORM_TESTS
set -euo pipefail
torvimo=$1
form_tests=$2
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=torvimo-test
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --width=1024 --height=768 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
cleanup() { kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; rm -rf "$runtime"; }
trap cleanup EXIT
# Up to a minute: a loaded machine can be slow to start it.
for _ in $(seq 600); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { cat "$runtime/weston.log"; echo "FAIL: weston did not start" >&2; exit 1; }

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY

# The real window on Wayland: menu bar, Start, frames on screen, the result box. This
# compositor has no seat, so the tests that need an active window stay out.
"$form_tests" --gtest_filter='FormTest.*:-FormTest.StartByMouseAndByAccessKey:FormTest.DisabledStartIgnoresClickShortcutAndAccessKey:FormTest.ResultBoxSpeaksInTheWindowsFace'

# The program itself names its window and desktop entry and draws on its surface. The
# compositor decides where the window goes; whatever it decides, the game runs.
log=$runtime/client.log
WAYLAND_DEBUG=client "$torvimo" 2>"$log" &
game=$!
# Up to a minute for the first frame on the window's surface; then the game must still run.
for _ in $(seq 600); do
    grep -q 'wl_surface@[0-9]*\.attach' "$log" && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game" || { tail -20 "$log"; echo "FAIL: the game did not stay up" >&2; exit 1; }
kill "$game"
wait "$game" 2>/dev/null || true
grep -q 'set_title("Torvimo")' "$log" || { echo "FAIL: no window titled Torvimo" >&2; exit 1; }
grep -q 'set_app_id("org.torvimo.Torvimo")' "$log" || { echo "FAIL: wrong app id" >&2; exit 1; }
grep -q 'wl_surface@[0-9]*\.attach' "$log" || { echo "FAIL: nothing drawn" >&2; exit 1; }
echo "wayland checks passed"
