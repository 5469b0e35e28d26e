#!/bin/sh
# Runs a program on an X display of its own: a private Xvfb that picks a free display
# number (-displayfd), with Qt's xcb platform and its default GLib event dispatcher, the way
# the panel runs on a user's desktop. The server ends with the program; the program's exit
# status is the script's. With TRELMO_WINDOW_MANAGER=openbox, openbox manages the display
# first, as on most desktops: windows are reparented, placed and activated by it.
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

start_surroundings

start_xvfb 1280x1024x24
case "${TRELMO_WINDOW_MANAGER:-}" in
"") ;;
openbox)
    need_tools openbox
    # Its own configuration home, so that no user's settings change the test.
    XDG_CONFIG_HOME="$work/config" openbox --sm-disable --startup "touch $work/wm-ready" \
        >"$work/openbox.log" 2>&1 &
    end_at_exit $!
    await "openbox did not start: $(cat "$work/openbox.log")" test -e "$work/wm-ready"
    ;;
*) fail "unknown window manager $TRELMO_WINDOW_MANAGER" ;;
esac
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
unset WAYLAND_DISPLAY
run_inside "$@"
