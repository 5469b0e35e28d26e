#!/bin/sh
# "cmake --install" and the uninstall target as the README gives them, into a folder (DESTDIR)
# laid out like /usr/local on Debian, with another program's file in share/applications. The
# install, done twice as after a rebuild, puts the programs, the menu entry, the metainfo and
# the manual pages in place; the uninstall then leaves exactly what was there before: no
# file and no folder of ours, and nothing of the other program's taken.
#
#   test_install.sh SOURCE_DIR BUILD_DIR
set -eu
build="$2"

fail() {
    echo "FAIL: $*"
    exit 1
}

work="$(mktemp -d)"
# shellcheck disable=SC2317 # run by the trap
clean_up() { rm -rf "$work"; }
trap clean_up EXIT

dest="$work/dest"
mkdir -p "$dest/usr/local/bin" "$dest/usr/local/share/man" "$dest/usr/local/share/applications"
echo "[Desktop Entry]" >"$dest/usr/local/share/applications/other.desktop"
(cd "$dest" && find . | sort) >"$work/before"

for run in 1 2; do
    DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 ||
        fail "install $run: $(cat "$work/install.log")"
done
prefix="$dest/usr/local"
for file in bin/trelmo-radio bin/trelmo-ctl bin/trelmo-sim share/applications/trelmo-radio.desktop \
    share/man/man1/trelmo-radio.1.gz share/man/man1/trelmo-ctl.1.gz share/man/man1/trelmo-sim.1.gz \
    share/doc/trelmo-radio/copyright share/icons/hicolor/48x48/apps/trelmo-radio.png \
    share/dbus-1/interfaces/org.trelmo.Radio.Panel.xml; do
    [ -f "$prefix/$file" ] || fail "the install put no $file in place"
done
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "the install put no metainfo in place"

DESTDIR="$dest" cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
    fail "uninstall: $(cat "$work/uninstall.log")"
(cd "$dest" && find . | sort) >"$work/after"
diff "$work/before" "$work/after" >"$work/diff" || fail "the uninstall left: $(cat "$work/diff")"
echo "PASS"
