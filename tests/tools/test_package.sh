#!/bin/sh
# The Debian package as a distribution's reviewer checks it: lintian finds no error and no
# warning (and no missing hardening); the menu entry, the AppStream metainfo and the manual
# pages pass desktop-file-validate, appstreamcli and mandoc's lint without a word. The manual
# pages, rendered by groff as man shows them, name every option the programs' --help lists,
# none of them broken across lines; and the value ranges in trelmo-ctl's page are the ones
# trelmo-ctl takes: the ends are accepted (it goes on to the port, which does not exist) and
# one past them is refused as bad input. Packed twice, the package is the same bytes; it
# carries the modules in its own folder, where the installed trelmo-ctl finds its network
# module; its programs and modules carry no library search path, and its metainfo no web
# address that nobody serves.
#
# The count of reception sliders that the README and the metainfo give in words is the one
# the program has.
#
#   test_package.sh SOURCE_DIR BUILD_DIR
set -eu
top="$1"
build="$2"

fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in cpack lintian appstreamcli desktop-file-validate mandoc groff dpkg-deb readelf cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing; scripts/install-packages installs it"
done

work="$(mktemp -d)"
# shellcheck disable=SC2317 # run by the trap
clean_up() { rm -rf "$work"; }
trap clean_up EXIT

# The package from this build's programs, made where nothing of the build folder is touched.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb="$(ls "$work"/package/*.deb)"

echo "== the same package again, byte for byte, a second later"
# Packed later, a file time taken from the clock would differ by at least that second.
sleep 1
(cd "$build" && cpack -G DEB -B "$work/again") >"$work/cpack-again.log" 2>&1 ||
    fail "cpack failed the second time: $(cat "$work/cpack-again.log")"
cmp "$deb" "$work/again/$(basename "$deb")" ||
    fail "two packs of the same build differ: $(dpkg-deb -c "$deb" | head -n 3)"

echo "== lintian --display-info --pedantic $(basename "$deb")"
status=0
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1 ||
    status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (status $status)"
if grep -q 'hardening-' "$work/lintian.log"; then fail "built without the hardening flags"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

echo "== desktop-file-validate, appstreamcli validate-tree"
out="$(desktop-file-validate "$share/applications/trelmo-radio.desktop" 2>&1)" ||
    fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -q '^Keywords=' "$share/applications/trelmo-radio.desktop" || fail "the menu entry has no Keywords"
appstreamcli validate-tree --no-net --pedantic "$root" || fail "appstreamcli validate-tree"
# Without --no-net appstreamcli fetches every address the metainfo names; the project has
# none that anyone serves, so it names none.
if grep -n '://' "$share"/metainfo/*.metainfo.xml; then fail "the metainfo names a web address"; fi

echo "== the modules in the package's own folder, found by the installed programs"
modules="$(ls "$root"/usr/lib/*/trelmo-radio/*.so "$root"/usr/lib/trelmo-radio/*.so 2>/dev/null || true)"
for module in trelmo-network.so trelmo-ctl-bus.so; do
    echo "$modules" | grep -q "/$module\$" || fail "the package lacks the module $module: $modules"
done
# A port on another computer through the module: nobody listens on port 1 of this computer, so
# the installed trelmo-ctl, once it has loaded its network module, tells that nobody answers.
status=0
env -u DBUS_SESSION_BUS_ADDRESS "$root/usr/bin/trelmo-ctl" --direct --settings-folder "$work" \
    --port rfc2217://127.0.0.1:1 set volume 3 >"$work/network.out" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "the installed trelmo-ctl on a network port: status $status: $(cat "$work/network.out")"
grep -q 'Nobody takes connections' "$work/network.out" ||
    fail "the installed trelmo-ctl did not reach the network: $(cat "$work/network.out")"

echo "== no library search path in the programs and modules"
for program in "$root"/usr/bin/* $modules; do
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
        fail "$(basename "$program") carries a library search path"
    fi
done

echo "== mandoc -T lint"
for page in trelmo-radio trelmo-ctl trelmo-sim; do
    gz="$share/man/man1/$page.1.gz"
    [ -f "$gz" ] || fail "no manual page $page.1.gz"
    out="$(mandoc -T lint "$gz" 2>&1)" || fail "mandoc -T lint $page: $out"
    [ -z "$out" ] || fail "mandoc -T lint $page: $out"
    zcat "$gz" | grep -q '^\.TH [^ ]* 1 "[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]"' || fail "$page.1 has no date"
done

# The page as man shows it, at the width given.
rendered() {
    zcat "$share/man/man1/$1.1.gz" | groff -t -man -Tutf8 -rLL="$2" -P-cbou 2>/dev/null
}

# Each long option that --help lists stands whole in the page, also at a narrow width where
# long names would be broken.
for program in "$build/app/trelmo-radio" "$build/ctl/trelmo-ctl" "$build/tools/trelmo-sim"; do
    name="$(basename "$program")"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help |
        grep -o '^ *\(-[a-z], \)\?--[a-z][a-z-]*' | sed 's/.*--/--/' >"$work/$name.options"
    [ -s "$work/$name.options" ] || fail "$name --help lists no options"
    for width in 60n 70n 80n; do
        rendered "$name" "$width" >"$work/$name.txt"
        # groff marks a word it breaks with a hyphen (U+2010) at the line's end.
        if grep -q '‐$' "$work/$name.txt"; then
            fail "$name.1 at $width breaks words: $(grep '‐$' "$work/$name.txt")"
        fi
        while read -r option; do
            grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$work/$name.txt" ||
                fail "$name.1 at $width does not show $option whole"
        done <"$work/$name.options"
    done
done

# Both programs take network ports: the pages name them and their TLS options.
for page in trelmo-radio trelmo-ctl; do
    rendered "$page" 300n >"$work/$page.wide"
    for word in 'rfc2217://' 'socket://' '?tls' '?ca=' '%eth0'; do
        grep -qF -- "$word" "$work/$page.wide" || fail "$page.1 does not name $word"
    done
done

echo "== the value ranges in trelmo-ctl.1 against trelmo-ctl"
ctl="$build/ctl/trelmo-ctl"
# "volume          0 to 63 dB (number 0)": the name, the ends and the number, one a line.
rendered trelmo-ctl 300n >"$work/trelmo-ctl.txt"
sed -n 's/^ *\([a-z][a-z.-]*\) *\(-\{0,1\}[0-9]*\) to \(-\{0,1\}[0-9]*\).*(number \([0-9]*\))$/\1 \2 \3 \4/p' \
    "$work/trelmo-ctl.txt" >"$work/ranges"
sed -n 's/.*(number \([0-9]*\))$/\1/p' "$work/trelmo-ctl.txt" >"$work/numbers"
[ "$(wc -l <"$work/ranges")" -eq "$(wc -l <"$work/numbers")" ] ||
    fail "trelmo-ctl.1: a property line that does not read: $(cat "$work/ranges")"
set_status() {
    status=0
    (cd "$work" && "$ctl" --port "$work/no-such-port" set "$1" "$2") >/dev/null 2>&1 || status=$?
    echo "$status"
}
count=0
while read -r property low high number; do
    for key in "$property" "$number"; do
        [ "$(set_status "$key" "$low")" -eq 3 ] || fail "set $key $low: not taken, as the page says"
        [ "$(set_status "$key" "$high")" -eq 3 ] || fail "set $key $high: not taken, as the page says"
        [ "$(set_status "$key" $((low - 1)))" -eq 2 ] || fail "set $key $((low - 1)): not refused"
        [ "$(set_status "$key" $((high + 1)))" -eq 2 ] || fail "set $key $((high + 1)): not refused"
    done
    count=$((count + 1))
done <"$work/ranges"
[ "$count" -gt 0 ] || fail "trelmo-ctl.1 lists no property ranges"
[ "$(set_status "$count" 0)" -eq 2 ] || fail "trelmo-ctl takes property $count, which the page lacks"

echo "== the count of reception sliders in the README and the metainfo"
# The number $1 (1 to 39) in words, as prose writes it.
in_words() {
    ones="one two three four five six seven eight nine ten eleven twelve thirteen fourteen"
    ones="$ones fifteen sixteen seventeen eighteen nineteen"
    tens=$(($1 / 10))
    rest=$(($1 % 10))
    if [ "$1" -lt 20 ]; then
        echo "$ones" | cut -d' ' -f"$1"
    else
        word="$(echo "twenty thirty" | cut -d' ' -f$((tens - 1)))"
        if [ "$rest" -eq 0 ]; then echo "$word"; else echo "$word-$(echo "$ones" | cut -d' ' -f"$rest")"; fi
    fi
}
# Every property but the volume has a reception slider.
reception=$(grep -vc '^volume ' "$work/ranges")
for text in README.md app/trelmo-radio.metainfo.xml.in; do
    # "the volume and sixteen reception parameters", maybe across a line end.
    said="$(tr '\n' ' ' <"$top/$text" | sed -n 's/.*the volume and \([a-z0-9-]*\) .*/\1/p')"
    [ -n "$said" ] || fail "$text no longer gives the count of sliders as \"the volume and N\""
    [ "$said" = "$(in_words "$reception")" ] || [ "$said" = "$reception" ] ||
        fail "$text says \"the volume and $said\"; the program has $reception reception sliders"
done
echo "PASS"
