#!/bin/sh
# The X server goes away under the panel (a logout, a crashed server): the panel ends, and
# first saves without asking what it holds, here a station file removed while it ran, of
# which the panel has the only copy.
#
#   test_lostdisplay.sh BUILD_DIR
set -eu
build="$1"
radio="$build/app/trelmo-radio"
sim="$build/tools/trelmo-sim"
# shellcheck source=../support/shelltest.sh
. "$(dirname "$0")/../support/shelltest.sh"

need_tools Xvfb xdotool

work="$(mktemp -d)"
xvfb_pid=""
sim_pid=""
panel_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    end_processes KILL "$panel_pid" "$sim_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap clean_up EXIT

start_xvfb 1024x768x24

# A receiver of the test's own, so that the panel opens no port of the machine's.
"$sim" --link "$work/receiver" >"$work/sim.log" 2>&1 &
sim_pid=$!
await "the receiver's link did not appear" test -L "$work/receiver"
mkdir "$work/settings"
write_port_file "$work/settings" "$work/receiver"
stations="$(printf '98500\r\nOnly copy\r\n')"
printf '%s\r\n' "$stations" >"$work/settings/Trelmofreq.ini"

QT_QPA_PLATFORM=xcb "$radio" --settings-folder "$work/settings" >"$work/panel.log" 2>&1 &
panel_pid=$!
panel_window() {
    xdotool search --onlyvisible --name '^Kelvane Trelmo-Radio$' >/dev/null 2>&1
}
await "the panel's window did not appear" panel_window

rm "$work/settings/Trelmofreq.ini"
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
panel_ended() { ! kill -0 "$panel_pid" 2>/dev/null; }
await "the panel did not end when its display went away" panel_ended
wait "$panel_pid" 2>/dev/null || true
panel_pid=""

[ -f "$work/settings/Trelmofreq.ini" ] || fail "the station lists were not saved"
head -n 2 "$work/settings/Trelmofreq.ini" | tr -d '\r' | tr '\n' '|' | grep -qx '98500|Only copy|' ||
    fail "the station file holds: $(head -n 2 "$work/settings/Trelmofreq.ini")"
echo "PASS: the panel saved the station lists when its display went away"
