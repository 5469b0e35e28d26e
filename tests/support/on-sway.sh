#!/bin/sh
# Runs a program on a Wayland display of its own: a headless sway (wlroots' headless backend,
# software rendering, no input devices) with Qt's wayland platform, the way the panel runs in
# a Wayland session. sway refuses to run as root: as root, it runs as the user
# TRELMO_TEST_USER (cloudsdk where it exists, else nobody), and the program, still as root,
# reaches its socket by path. Windows float at the size they ask for, as dialogs do. The
# compositor ends with the program; the program's exit status is the script's.
#
#   on-sway.sh PROGRAM [ARGUMENTS...]
set -eu

# shellcheck source=shelltest.sh
. "$(dirname "$0")/shelltest.sh"

need_tools sway wtype

start_surroundings

runtime="$work/sway-runtime"
mkdir -p "$runtime" "$work/home"
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024
for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable
CONFIG
as_user=""
if [ "$(id -u)" -eq 0 ]; then
    user="${TRELMO_TEST_USER:-}"
    if [ -z "$user" ]; then
        if id cloudsdk >/dev/null 2>&1; then user=cloudsdk; else user=nobody; fi
    fi
    chmod 711 "$work"
    chmod 644 "$work/sway.config"
    chown "$user" "$runtime" "$work/home"
    as_user="setpriv --reuid=$user --regid=$(id -g "$user") --init-groups --"
fi
chmod 700 "$runtime"

# shellcheck disable=SC2086 # as_user is a command line
env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    $as_user sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
end_at_exit "$sway_pid"
# shellcheck disable=SC2317 # run by await
sway_ready() {
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended: $(cat "$work/sway.log")"
    for socket in "$runtime"/wayland-*; do
        case "$socket" in *.lock) continue ;; esac
        [ -S "$socket" ] && return 0
    done
    return 1
}
await "sway did not start" sway_ready
for socket in "$runtime"/wayland-*; do
    case "$socket" in *.lock) ;; *) WAYLAND_DISPLAY="$socket" ;; esac
done
export WAYLAND_DISPLAY
# The compositor's runtime folder is the other user's; the program keeps one of its own.
XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
# A seat without a keyboard focuses no window, and Qt then sees none active: a virtual
# keyboard (the protocol wtype speaks) stays on the seat while the program runs.
wtype -s 86400000 >"$work/wtype.log" 2>&1 &
end_at_exit $!
QT_QPA_PLATFORM=wayland
export QT_QPA_PLATFORM
# Qt 6.4's Wayland client keeps what it made to the end (the compositor's globals, Mesa's
# EGL, the clipboard's selection), and LeakSanitizer would report that at every exit. Leaks
# stay checked in the same tests on offscreen, xcb and openbox; here the other checks run.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
    export ASAN_OPTIONS
fi
unset DISPLAY
run_inside "$@"
