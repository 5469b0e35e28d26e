#!/bin/sh
# A port that does not open at start-up: "COM Interface Error" comes up on its own, before the
# window, and the window comes up only once the user has pressed OK, with the station lists
# loaded.
#
#   test_startupmessage.sh BUILD_DIR
set -eu
build="$1"
radio="$build/app/trelmo-radio"
# shellcheck source=../support/shelltest.sh
. "$(dirname "$0")/../support/shelltest.sh"

need_tools Xvfb xdotool

work="$(mktemp -d)"
xvfb_pid=""
panel_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    end_processes KILL "$panel_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap clean_up EXIT

start_xvfb 1024x768x24
# A few seconds for what the panel does at once; it fails in that time when it does not.
AWAIT_TRIES=50

# A port of the test's own that is not there, so that the panel opens no port of the machine's.
mkdir "$work/settings"
write_port_file "$work/settings" "$work/no-receiver"
printf '98500\r\nLoaded\r\n' >"$work/settings/Trelmofreq.ini"

QT_QPA_PLATFORM=xcb "$radio" --settings-folder "$work/settings" >"$work/panel.log" 2>&1 &
panel_pid=$!

shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
message_box() {
    box="$(shown '^Trelmo-Radio$')"
    [ -n "$box" ]
}
await "the message box did not come up" message_box
[ -z "$(shown '^Kelvane Trelmo-Radio$')" ] || fail "the window is shown behind the message box"

# OK, by the keyboard as a user would.
xdotool windowfocus --sync "$box"
xdotool key Return
panel_window() {
    window="$(shown '^Kelvane Trelmo-Radio$')"
    [ -n "$window" ]
}
await "the window did not come up after OK" panel_window
[ -z "$(shown '^Trelmo-Radio$')" ] || fail "the message box is still up beside the window"

kill -TERM "$panel_pid"
panel_ended() { ! kill -0 "$panel_pid" 2>/dev/null; }
await "the panel did not end on SIGTERM" panel_ended
status=0
wait "$panel_pid" || status=$?
panel_pid=""
[ "$status" -eq 0 ] || fail "the panel ended with status $status"
# The lists were loaded behind the box: they are written back as they were read.
head -n 2 "$work/settings/Trelmofreq.ini" | tr -d '\r' | tr '\n' '|' | grep -qx '98500|Loaded|' ||
    fail "the station file holds: $(head -n 2 "$work/settings/Trelmofreq.ini")"
echo "PASS: the start-up message came before the window, the window after OK"
