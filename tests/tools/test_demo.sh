#!/bin/sh
# Runs scripts/demo as a user does, on a virtual X display (Xvfb), with input from xdotool:
# the panel opens the simulated receiver, a click on the left arrow of the volume slider
# shows up in the receiver's log as the "p" command, and when the panel is asked to stop it
# saves its files as its close box does, after which the demo stops the receiver and its
# link is gone. A second run is ended by an interrupt of the demo itself, as Ctrl+C does.
# The panel takes no remote commands, so only a real display can deliver the click; the
# offscreen platform accepts no input from outside.
#
#   test_demo.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"
# shellcheck source=../support/shelltest.sh
. "$top/tests/support/shelltest.sh"
# Both runs end the panel by a stop signal.
has_platform_code "$build" posix "stop signals" || exit 77

need_tools Xvfb xdotool

work="$(mktemp -d)"
xvfb_pid=""
demo_pid=""
panel_pid=""
sim_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    end_processes TERM "$demo_pid" "$panel_pid" "$sim_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap clean_up EXIT

start_xvfb 1024x768x24
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM

demo_dir="$work/demo"
link="$demo_dir/receiver"

# The process of the demo whose name is $1, read from /proc: name in brackets, parent pid.
demo_child() {
    for stat in /proc/[0-9]*/stat; do
        read -r pid name _ parent _ 2>/dev/null <"$stat" || continue
        if [ "$parent" = "$demo_pid" ] && [ "$name" = "($1)" ]; then echo "$pid"; fi
    done
}

# A port that fails to open brings up the error box, titled with the program's name, before
# the window.
panel_window() {
    if xdotool search --onlyvisible --name '^Trelmo-Radio$' >/dev/null 2>&1; then
        fail "the panel shows an error box instead of opening the receiver"
    fi
    window="$(xdotool search --onlyvisible --name '^Kelvane Trelmo-Radio$' 2>/dev/null | head -n 1)"
    [ -n "$window" ]
}

demo_ended() { ! kill -0 "$demo_pid" 2>/dev/null; }
in_log() { grep -qE "$1" "$work/demo.log"; }

# A command started with & from a script ignores SIGINT, and a shell cannot trap a signal
# that it starts with ignored; from a terminal the demo starts with SIGINT as usual.
start_demo() {
    TRELMO_BUILD_DIR="$build" TRELMO_DEMO_DIR="$demo_dir" \
        env --default-signal=INT "$top/scripts/demo" "$@" >"$work/demo.log" 2>&1 &
    demo_pid=$!
    await "the receiver's link did not appear" test -L "$link"
    await "the panel's window did not appear" panel_window
    sim_pid="$(demo_child trelmo-sim)"
    panel_pid="$(demo_child trelmo-radio)"
    if [ -z "$sim_pid" ] || [ -z "$panel_pid" ]; then
        fail "the demo runs no trelmo-sim or no trelmo-radio"
    fi
}

# Both programs gone, the demo ended with status $1, no link left behind.
check_ended() {
    await "the demo did not end" demo_ended
    status=0
    wait "$demo_pid" || status=$?
    demo_pid=""
    [ "$status" -eq "$1" ] || fail "the demo ended with status $status, not $1"
    ! kill -0 "$panel_pid" 2>/dev/null || fail "the panel still runs"
    ! kill -0 "$sim_pid" 2>/dev/null || fail "trelmo-sim still runs"
    [ ! -L "$link" ] || fail "the link $link is left behind"
}

# Run 1: a slider change reaches the receiver; the panel is closed.
start_demo --reply-delay 20
# The volume slider starts at 63 (its maximum) at the top of the window; its left arrow
# is 7 px in from the slider's left edge at x = 200.
xdotool mousemove --window "$window" 207 16 click 1
await "the volume change is not in the receiver's log" in_log '  p  "0" "62"$'
[ "$(cat "$demo_dir/COM.ini")" = "$(printf '%s\r' "$link")" ] ||
    fail "COM.ini does not name the link with CR LF"
kill -TERM "$panel_pid"
check_ended 0
# The panel writes its files only as its window closes.
[ -f "$demo_dir/Trelmofreq.ini" ] || fail "the panel did not close its window (no Trelmofreq.ini)"
[ "$(cat "$demo_dir/COM.ini")" = "$(printf '%s\r' "$link")" ] ||
    fail "COM.ini after closing does not name the link"

# Run 2, in the same folder: an interrupt of the demo closes the panel, then the receiver.
rm "$demo_dir/Trelmofreq.ini"
start_demo
kill -INT "$demo_pid"
check_ended 0
[ -f "$demo_dir/Trelmofreq.ini" ] || fail "an interrupt of the demo did not close the panel's window"

echo "PASS: scripts/demo connects, passes a slider change to the receiver, and ends cleanly"
