#!/bin/sh
# The panel as a screen reader sees it: the real trelmo-radio on this display (run it under
# tests/support/on-xvfb.sh), with a D-Bus session bus and an accessibility (AT-SPI) bus of its
# own, on a simulated receiver that COM.ini names, so nothing opens a real serial port. The
# checks are in screenreader.py, which reads the window through the AT-SPI bus as Orca does.
#
#   test_screenreader.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"
# shellcheck source=../support/shelltest.sh
. "$top/tests/support/shelltest.sh"

launcher=/usr/libexec/at-spi-bus-launcher
need_tools dbus-daemon xdotool "$launcher" /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || {
    echo "FAIL: python3-pyatspi is missing; scripts/install-packages installs it"
    exit 1
}
[ -n "${DISPLAY:-}" ] || {
    echo "FAIL: no display; run this under tests/support/on-xvfb.sh"
    exit 1
}

work="$(mktemp -d)"
sim_pid=""
panel_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    buses="$(accessibility_bus_pids)"
    # shellcheck disable=SC2086 # one word per bus
    end_processes TERM "$panel_pid" "$sim_pid" $buses
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Waits of up to 5 s for the buses and the link.
AWAIT_TRIES=100
AWAIT_PAUSE=0.05

start_accessibility_buses

"$build/tools/trelmo-sim" --link "$work/receiver" --log "$work/bytes" >/dev/null 2>"$work/sim.log" &
sim_pid=$!
await "trelmo-sim made no link" test -L "$work/receiver"
write_port_file "$work" "$work/receiver"

# Qt's bridge joins the bus only when a screen reader is said to run; here it always does.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$build/app/trelmo-radio" --settings-folder "$work" >"$work/panel.log" 2>&1 &
panel_pid=$!

status=0
TRELMO_RECEIVER_BYTES="$work/bytes" TRELMO_PANEL_PID="$panel_pid" \
    TRELMO_PROPERTY_TABLE="$build/tests/property-table" /usr/bin/python3 "$top/tests/e2e/screenreader.py" || status=$?
[ "$status" -eq 0 ] || fail "the screen reader's view of the window is wrong (above)"
grep -q "COM Interface Error" "$work/panel.log" && fail "the panel did not open the receiver"
echo "PASS: every control named, every slider's value and range, values set as keys set them"
