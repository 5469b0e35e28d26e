#!/bin/sh
# Runs a program on an X display of its own: a private Xvfb that picks a free display
# number (-displayfd), with Qt's xcb platform and its default GLib event dispatcher, the way
# the panel runs on a user's desktop. The server ends with the program; the program's exit
# status is the script's.
#
#   on-xvfb.sh PROGRAM [ARGUMENTS...]
set -eu

command -v Xvfb >/dev/null || {
    echo "FAIL: Xvfb is missing; scripts/install-packages installs it" >&2
    exit 1
}

work="$(mktemp -d)"
xvfb_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waited=0
until [ -s "$work/display" ]; do
    if [ "$waited" -ge 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        exit 1
    fi
    sleep 0.05
    waited=$((waited + 1))
done

DISPLAY=":$(cat "$work/display")"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
