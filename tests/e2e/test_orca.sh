#!/bin/sh
# What a blind user hears: Orca itself reads the real trelmo-radio (run this under
# tests/support/on-xvfb.sh with a window manager, which Orca needs to see a window become
# active), with speech-dispatcher's dummy output and Orca's debug file, where each utterance
# is a "SPEECH OUTPUT: '...'" line. A few utterances are checked: the first Tab stops, a step
# on Volume and on the AM Filter (read in kHz, as the label shows it), the port list opening
# and a memory run: its start and progress while it goes on, then its end. The panel runs on a
# slow simulated receiver that COM.ini names, so that the run lasts.
#
#   test_orca.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"
# shellcheck source=../support/shelltest.sh
. "$top/tests/support/shelltest.sh"

launcher=/usr/libexec/at-spi-bus-launcher
need_tools orca speech-dispatcher dbus-daemon xdotool "$launcher" /usr/bin/python3
[ -n "${DISPLAY:-}" ] || {
    echo "FAIL: no display; run this under tests/support/on-xvfb.sh"
    exit 1
}

work="$(mktemp -d)"
sim_pid=""
orca_pid=""
panel_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    buses="$(accessibility_bus_pids)"
    # speech-dispatcher leaves its process group; it names its pid in its runtime folder.
    speech=""
    for file in "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid; do
        [ -f "$file" ] && speech="$speech $(cat "$file")"
    done
    # shellcheck disable=SC2086 # one word per process
    end_processes TERM "$panel_pid" "$orca_pid" "$sim_pid" $speech $buses
    # Orca does not always end on TERM.
    sleep 0.5
    end_processes KILL "$orca_pid"
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Orca, its speech and its settings in the test's folder: nobody's own settings apply.
HOME="$work/home"
XDG_CONFIG_HOME="$work/config"
XDG_DATA_HOME="$work/data"
XDG_CACHE_HOME="$work/cache"
XDG_RUNTIME_DIR="$work/runtime"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher" "$work/prefs"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'DefaultModule dummy\nAddModule "dummy" "sd_dummy" ""\n' \
    >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"

start_accessibility_buses

"$build/tools/trelmo-sim" --link "$work/receiver" --reply-delay 150 >/dev/null 2>"$work/sim.log" &
sim_pid=$!
await "trelmo-sim made no link" test -L "$work/receiver"
write_port_file "$work" "$work/receiver"
# Twelve FM stations for the run.
{
    for slot in $(seq 1 12); do printf '%d\r\nStation %d\r\n' "$((87600 + slot * 200))" "$slot"; done
    for _ in $(seq 25 80); do printf '\r\n'; done
} >"$work/Trelmofreq.ini"

debug="$work/orca.debug"
orca -u "$work/prefs" --debug-file "$debug" >"$work/orca.log" 2>&1 &
orca_pid=$!
# Utterances after the first $mark ones.
mark=0
said() {
    grep -F "SPEECH OUTPUT: " "$debug" 2>/dev/null | tail -n "+$((mark + 1))" |
        grep -F "SPEECH OUTPUT: '$1" >/dev/null
}
# What Orca says from now on counts.
next() { mark="$(grep -c -F "SPEECH OUTPUT: " "$debug" || true)"; }
# One key, then what Orca said for it (any one of the texts given), once it is in the debug
# file (a later key flushes it; Shift alone changes nothing in the window).
heard() {
    await "Orca did not say \"$*\": $(grep -o "SPEECH OUTPUT: .*" "$debug" 2>/dev/null | tail -n 5)" \
        heard_now "$@"
}
heard_now() {
    for text in "$@"; do
        said "$text" && return 0
    done
    xdotool key shift
    return 1
}
heard "Screen reader on."

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$build/app/trelmo-radio" --settings-folder "$work" >"$work/panel.log" 2>&1 &
panel_pid=$!
# The window manager gives new windows the focus; this asks for it where it does not.
xdotool search --sync --name "^Kelvane Trelmo-Radio\$" windowactivate --sync >/dev/null 2>&1 ||
    true
heard "Open push button."

focus() {
    /usr/bin/python3 - "$1" <<'PYTHON'
import sys
import pyatspi

def walk(node):
    for child in node:
        if child is not None:
            yield child
            yield from walk(child)

for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "trelmo-radio":
        for node in walk(app):
            if node.name == sys.argv[1] and node.getRoleName() in ("slider", "push button", "text"):
                node.queryComponent().grabFocus()
                sys.exit(0)
sys.exit(1)
PYTHON
}

next
xdotool key Tab
heard "Serial port text."
next
xdotool key Tab
heard "Volume slider 63."
heard "63 dB"
next
xdotool key Left
heard "62'"
next
focus "AM Filter" || fail "no AM Filter slider on the accessibility bus"
heard "AM Filter slider 2."
next
xdotool key Home
heard "1'"
next
xdotool key Right
heard "2'"
next
xdotool key End
heard "6'"
next
focus "Serial port" || fail "no port box on the accessibility bus"
next
xdotool key F4
# A machine without serial ports (a container) opens no list; the reader says so instead.
heard "notification List of serial ports, " "notification No serial ports found"
next
xdotool key Escape
next
focus "Write FM memories" || fail "no FM Memory button on the accessibility bus"
heard "Write FM memories push button."
next
xdotool key space
# Heard while the run goes on: its start, then a step of it, each before its end.
heard "notification Writing FM memories, 12 to write."
said "notification FM memories: " && fail "Orca said the run's start only after its end"
heard "notification FM memory 5 of 12."
said "notification FM memories: " && fail "Orca said the run's progress only after its end"
heard "notification FM memories: 12 written."
grep -q "COM Interface Error" "$work/panel.log" && fail "the panel did not open the receiver"
echo "PASS: Orca read the Tab stops, Volume, the AM Filter in kHz, the port list and a run as it went"
