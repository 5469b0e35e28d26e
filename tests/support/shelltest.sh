# Helpers for the tests written in sh, read with ". shelltest.sh". A script that uses them
# defines fail() (which says what went wrong and exits) and a folder of its own in $work.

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
# it) with a screen of size $1 (for example 1024x768x24); sets xvfb_pid and exports DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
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
