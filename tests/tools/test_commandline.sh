#!/bin/sh
# The command lines a user and the menu give: --help and --version answer without a display
# and write no file, --settings-folder makes its folder and the files land there, and the menu
# entry's own Exec line keeps them in the user's configuration folder, not in the folder the
# launcher happens to start it in.
#
#   test_commandline.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"
radio="$build/app/trelmo-radio"
sim="$build/tools/trelmo-sim"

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
for program in "$radio" "$sim"; do
    name="$(basename "$program")"
    out="$(no_display "$program" --version)" || fail "$name --version failed"
    [ "$out" = "$name $version" ] || fail "$name --version said: $out"
    out="$(no_display "$program" --help)" || fail "$name --help failed"
    case "$out" in *--version*) ;; *) fail "$name --help lists no --version: $out" ;; esac
done
case "$(no_display "$radio" --help)" in *--settings-folder*--user-settings*) ;;
*) fail "trelmo-radio --help lists no settings options" ;;
esac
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

run_panel "$radio" --settings-folder "$work/new/stations"
saved_in "$work/new/stations" || fail "--settings-folder: files not in the folder"
[ -z "$(ls -A "$work/cwd")" ] || fail "--settings-folder: files in the working directory"

# The menu entry's Exec line as the desktop runs it: the program found on the PATH.
exec_line="$(sed -n 's/^Exec=//p' "$top/app/trelmo-radio.desktop")"
mkdir -p "$work/bin"
ln -s "$radio" "$work/bin/trelmo-radio"
# shellcheck disable=SC2086 # the Exec line is split into words as the desktop splits it
PATH="$work/bin:$PATH" run_panel $exec_line
saved_in "$work/config/trelmo-radio" || fail "menu entry ($exec_line): files not in the config folder"
[ -z "$(ls -A "$work/cwd")" ] || fail "menu entry: files in the working directory"

# Without an option, the working directory, as always.
run_panel "$radio"
saved_in "$work/cwd" || fail "no option: files not in the working directory"
echo "PASS"
