#!/bin/sh
# The command lines a user and the menu give: --help, --help-all and --version answer without
# a display and write no file, a mistyped option is refused with status 2 (not an abort in
# the window system), the files land in the --settings-folder, and the menu entry's own Exec
# line keeps them in the user's configuration folder, not in the folder the launcher happens
# to start it in. Every panel started here has a port file naming a port that does not
# exist: without one it would open COM1:, a real serial port on many machines.
#
#   test_commandline.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"
radio="$build/app/trelmo-radio"
sim="$build/tools/trelmo-sim"
ctl="$build/ctl/trelmo-ctl"
# shellcheck source=../support/shelltest.sh
. "$top/tests/support/shelltest.sh"
# The panel is known to be up when it catches the stop signal that ends it.
has_platform_code "$build" posix "stop signals" || exit 77

work="$(mktemp -d)"
panel_pid=""
# shellcheck disable=SC2317 # run by the trap
clean_up() {
    if [ -n "$panel_pid" ]; then kill -KILL "$panel_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap clean_up EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# No display of any kind: a program that touched the window system would abort here.
no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

mkdir "$work/cwd"
cd "$work/cwd"
version="$(sed -n 's/^project(trelmo-radio VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
for program in "$radio" "$sim" "$ctl"; do
    name="$(basename "$program")"
    out="$(no_display "$program" --version)" || fail "$name --version failed"
    [ "$(echo "$out" | sed -n 1p)" = "$name $version" ] || fail "$name --version said: $out"
    echo "$out" | grep -q '^Copyright (C) [0-9]\{4\}' || fail "$name --version: no copyright: $out"
    out="$(no_display "$program" --help)" || fail "$name --help failed"
    case "$out" in *--version*) ;; *) fail "$name --help lists no --version: $out" ;; esac
    # What --help offers works, with Qt's own options listed.
    case "$out" in *--help-all*)
        all="$(no_display "$program" --help-all 2>/dev/null)" || fail "$name --help-all failed"
        case "$all" in *--qmljsdebugger*) ;; *) fail "$name --help-all: no Qt options: $all" ;; esac
        ;;
    esac
    status=0
    no_display "$program" --no-such-option >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "$name --no-such-option: status $status, not 2: $(cat "$work/err")"
    grep -q "no-such-option" "$work/err" || fail "$name --no-such-option: $(cat "$work/err")"
done
case "$(no_display "$radio" --help-all 2>/dev/null)" in *--platform*) ;;
*) fail "trelmo-radio --help-all lists no window-system options" ;;
esac
case "$(no_display "$radio" --help)" in *--settings-folder*--user-settings*) ;;
*) fail "trelmo-radio --help lists no settings options" ;;
esac
# A mistake among Qt's own options is found before the window system is asked for.
status=0
no_display "$radio" -platform offscreen -reverse --style=fusion --bogus >/dev/null 2>"$work/err" ||
    status=$?
[ "$status" -eq 2 ] || fail "a mistake among Qt's options: status $status: $(cat "$work/err")"
case "$(cat "$work/err")" in *bogus*) ;; *) fail "a mistake among Qt's options: $(cat "$work/err")" ;; esac
[ -z "$(ls -A "$work/cwd")" ] || fail "--help or --version wrote files: $(ls -A "$work/cwd")"

# Waits until the panel catches SIGTERM (bit 15 of SigCgt): from then on a stop signal
# closes it as its close box does.
catches_term() {
    mask="$(sed -n 's/^SigCgt:\s*//p' "/proc/$panel_pid/status" 2>/dev/null)"
    [ -n "$mask" ] && [ $((0x$mask >> 14 & 1)) -eq 1 ]
}

# Runs the panel in $work/cwd with the arguments given, stops it and waits for its end.
run_panel() {
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
        "$@" >"$work/panel.log" 2>&1 &
    panel_pid=$!
    tries=0
    until catches_term; do
        kill -0 "$panel_pid" 2>/dev/null || fail "the panel ended early: $(cat "$work/panel.log")"
        [ "$tries" -lt 200 ] || fail "the panel did not come up within 20 s"
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -TERM "$panel_pid"
    wait "$panel_pid" || fail "the panel ended with $?: $(cat "$work/panel.log")"
    panel_pid=""
}

saved_in() {
    [ -f "$1/COM.ini" ] && [ -f "$1/Trelmofreq.ini" ]
}

# A port file in the folder given, naming a port that does not exist.
no_port_in() {
    mkdir -p "$1"
    write_port_file "$1" "$work/no-such-port"
}

# Too few file descriptors: the panel says so and ends at once, instead of aborting in the
# window system's libraries or wedging beyond the reach of a stop signal.
no_port_in "$work/few-files"
for limit in 12 17; do
    status=0
    # shellcheck disable=SC3045 # dash and bash both set the limit of open files with -n
    (ulimit -Sn "$limit" && ulimit -Hn "$limit" && QT_QPA_PLATFORM=offscreen exec timeout 20 "$radio" \
        --settings-folder "$work/few-files") >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "ulimit -n $limit: status $status, not 1: $(cat "$work/err")"
    grep -q "only $limit files may be open at once" "$work/err" ||
        fail "ulimit -n $limit: $(cat "$work/err")"
    grep -q '^  ulimit -n 1024$' "$work/err" || fail "ulimit -n $limit: $(cat "$work/err")"
done
# A limit the user may raise is raised, and the panel comes up.
# shellcheck disable=SC2016,SC3045 # expanded by the inner shell, which takes ulimit -n
run_panel sh -c 'ulimit -Sn 14 && exec "$0" --settings-folder "$1"' "$radio" "$work/few-files"
saved_in "$work/few-files" || fail "a raised limit: the panel did not save its files"

no_port_in "$work/new/stations"
# Qt's own options, with a value or without, are not taken for mistakes.
run_panel "$radio" -qwindowtitle "Panel" --settings-folder "$work/new/stations" -reverse
saved_in "$work/new/stations" || fail "--settings-folder: files not in the folder"
[ -z "$(ls -A "$work/cwd")" ] || fail "--settings-folder: files in the working directory"

# The menu entry's Exec line as the desktop runs it: the program found on the PATH.
exec_line="$(sed -n 's/^Exec=//p' "$top/app/trelmo-radio.desktop")"
mkdir -p "$work/bin"
ln -s "$radio" "$work/bin/trelmo-radio"
no_port_in "$work/config/trelmo-radio"
# shellcheck disable=SC2086 # the Exec line is split into words as the desktop splits it
PATH="$work/bin:$PATH" run_panel $exec_line
saved_in "$work/config/trelmo-radio" || fail "menu entry ($exec_line): files not in the config folder"
[ -z "$(ls -A "$work/cwd")" ] || fail "menu entry: files in the working directory"

# Without an option, the working directory, as always.
no_port_in "$work/cwd"
run_panel "$radio"
saved_in "$work/cwd" || fail "no option: files not in the working directory"
echo "PASS"
