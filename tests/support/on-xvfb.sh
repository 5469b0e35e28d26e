#!/bin/sh
# Runs a program on an X display of its own: a private Xvfb that picks a free display
# number (-displayfd), with Qt's xcb platform and its default GLib event dispatcher, the way
# the panel runs on a user's desktop. The server ends with the program; the program's exit
# status is the script's.
#
#   on-xvfb.sh PROGRAM [ARGUMENTS...]
set -eu

# shellcheck source=shelltest.sh
. "$(dirname "$0")/shelltest.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need_tools Xvfb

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

start_xvfb 1280x1024x24
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
