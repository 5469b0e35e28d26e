#!/bin/sh
# The commit-msg hook against messages it takes and messages it refuses.
#
#   test_commitmsg.sh SOURCE_FOLDER
set -eu
hook="$1/scripts/hooks/commit-msg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# check takes|refuses SUBJECT [BODY]
check() {
    expected="$1"
    printf '%s\n' "$2" >"$work/message"
    [ $# -lt 3 ] || printf '\n%s\n' "$3" >>"$work/message"
    printf '# Please enter the commit message.\n' >>"$work/message"
    if "$hook" "$work/message" 2>"$work/told"; then outcome=takes; else outcome=refuses; fi
    if [ "$outcome" != "$expected" ]; then
        echo "FAIL: the hook $outcome \"$2\" ($(cat "$work/told"))" >&2
        failures=$((failures + 1))
    fi
}

why="The batch read a line of no end into memory."
# 72 characters, and one more.
longest="Refuse a batch line over the limit and say in the message what it is now"
check takes "Refuse a batch line over the limit" "$why"
check takes "trelmo-ctl: refuse a batch line over the limit" "$why"
check takes "Pass the port's name to the simulated receiver" "$why"
check takes "fixup! Refuse a batch line" ""
check takes "$longest" "$why"
check refuses "${longest}s" "$why"
check refuses "Refused a batch line over the limit" "$why"
check refuses "Refuses a batch line over the limit" "$why"
check refuses "Refusing a batch line over the limit" "$why"
check refuses "refuse a batch line over the limit" "$why"
check refuses "Refuse a batch line over the limit." "$why"
check refuses "Refuse a batch line over the limit"
check refuses ""
# The body comes after a blank line.
printf 'Refuse a batch line over the limit\n%s\n' "$why" >"$work/message"
if "$hook" "$work/message" 2>/dev/null; then
    echo "FAIL: the hook takes a body without the blank line" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "commit-msg hook: all cases as expected"
