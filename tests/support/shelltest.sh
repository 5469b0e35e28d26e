# Helpers for the tests written in sh, read with ". shelltest.sh". A script that uses them
# makes a folder of its own in $work; the programs it starts write their logs there as
# NAME.log.

# Says what went wrong and what each program wrote into its log, and exits. A script may
# define a fail() of its own after reading this file.
fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [ -s "$log" ] && sed "s|^|  $(basename "$log" .log): |" "$log"
    done
    exit 1
}

# Sends signal $1 to each process whose id follows; an empty id (never started, or already
# ended) is passed over.
end_processes() {
    signal="$1"
    shift
    for pid in "$@"; do
        if [ -n "$pid" ]; then kill "-$signal" "$pid" 2>/dev/null || true; fi
    done
}

# Writes the port file into folder $1, naming the port $2 as the panel saves it.
write_port_file() {
    printf '%s\r\n' "$2" >"$1/COM.ini"
}

# For a script that runs a program in surroundings it starts: makes the folder $work, and at
# exit ends the processes named with end_at_exit (TERM, then waits for each, the last named
# first) and removes the folder. TERM and INT end the script as they would end the program.
start_surroundings() {
    work="$(mktemp -d)"
    exit_pids=""
    trap end_surroundings EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
}

end_at_exit() {
    exit_pids="$1 ${exit_pids:-}"
}

# shellcheck disable=SC2317 # run by the trap
end_surroundings() {
    for pid in $exit_pids; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}

# Runs the program "$@" and exits with its status, ending the surroundings first.
run_inside() {
    status=0
    "$@" || status=$?
    exit "$status"
}

# Whether the build in folder $1 holds the platform code $2 (linux, posix or x11): a build of
# the portable fall-backs has none of it (support/platformcode.h). Without it, says that what
# $3 names is not checked.
has_platform_code() {
    grep -qx "$2" "$1/platformcode" && return 0
    echo "SKIP: this build has no $2 code for $3"
    return 1
}

# Exits with a message when one of the named programs is missing.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "FAIL: $tool is missing; scripts/install-packages installs it"
            exit 1
        }
    done
}

# Waits for the shell test "$@" to hold, up to AWAIT_TRIES tries AWAIT_PAUSE seconds apart
# (20 s by default: generous, as a bound on "never happened"), else fails with $1.
await() {
    what="$1"
    shift
    tries=0
    until "$@"; do
        [ "$tries" -lt "${AWAIT_TRIES:-200}" ] || fail "$what"
        sleep "${AWAIT_PAUSE:-0.1}"
        tries=$((tries + 1))
    done
}

# Starts an Xvfb of its own (-displayfd lets the server take a free display number and tell
# it) with a screen of size $1 (for example 1024x768x24); sets xvfb_pid (ended at exit in
# start_surroundings) and exports DISPLAY.
# An X server resets when its last client leaves and drops the connections it has accepted
# but not yet set up: a program starting while a poll (xdotool) disconnects would fail with
# "could not connect to display". A desktop always has clients; -noreset gives the tests that.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$1" 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    end_at_exit "$xvfb_pid"
    await "Xvfb did not start: $(cat "$work/xvfb.log")" xvfb_told_its_display
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

xvfb_told_its_display() {
    [ -s "$work/display" ] || {
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
        return 1
    }
}

# The processes whose parent is $1, one a line.
children_of() {
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ parent _ 2>/dev/null <"$stat" || continue
        if [ "$parent" = "$1" ]; then echo "$pid"; fi
    done
}

# A D-Bus session bus of the test's own and the accessibility bus named on it, so that the
# panel and a screen reader meet on no one else's bus; sets bus_pid and launcher_pid.
start_accessibility_buses() {
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
        >"$work/bus.log" 2>&1 &
    bus_pid=$!
    await "the session bus did not start" test -s "$work/bus"
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"
    export DBUS_SESSION_BUS_ADDRESS
    unset AT_SPI_BUS_ADDRESS
    # The launcher starts the accessibility bus, its child, and names it on the session bus,
    # where Qt and the reader look for it.
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
    launcher_pid=$!
}

# The processes of the buses, the accessibility bus first, for end_processes.
accessibility_bus_pids() {
    if [ -n "${launcher_pid:-}" ]; then children_of "$launcher_pid"; fi
    echo "${launcher_pid:-}" "${bus_pid:-}"
}
