#!/usr/bin/env bash
# Checks what a user installs: `cmake --install` into a staging prefix, the .deb and .tar.gz made
# by cpack from the native build, and the .zip made by the Windows cross build, run under Wine.
# Everything goes into a temporary folder; nothing is installed into the system.
#   .ci/check_packages.sh <native build dir> <Windows build dir>
set -euo pipefail
native=$1
windows=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fixture=tests/data/oggenc-44100-stereo-3s.ogg
expected="Audio sample rate is 44100.
Old song length:3 seconds.
Ogg file patched with aproximate length of 105 seconds."
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$native/CPackConfig.cmake")

# patches TOOL...: runs TOOL on a fresh copy of the fixture, in its folder, and checks its lines.
patches() {
    local work
    work=$(mktemp -d "$stage/run.XXXX")
    cp "$fixture" "$work/song.ogg"
    local output
    output=$(cd "$work" && "$@" song.ogg | tr -d '\r')
    if [ "$output" != "$expected" ]; then
        echo "unexpected output from $*:"
        echo "$output"
        return 1
    fi
}

echo "-- manual page lint"
mandoc -T lint doc/kestrune.1
lint=$(groff -man -ww -z doc/kestrune.1 2>&1)
[ -z "$lint" ] || { echo "$lint"; exit 1; }

echo "-- cmake --install into a staging prefix"
cmake --install "$native" --prefix "$stage/prefix" >/dev/null
patches "$stage/prefix/bin/kestrune"
MANPAGER=cat man -l "$stage/prefix/share/man/man1/kestrune.1" | grep -q "EXIT STATUS"
test -f "$stage/prefix/share/doc/kestrune/README.md"
test -f "$stage/prefix/share/doc/kestrune/LICENSE"
find "$stage/prefix" -type f | sed "s|$stage/prefix/||" | sort

echo "-- the .deb and .tar.gz"
(cd "$native" && cpack --config CPackConfig.cmake >/dev/null)
deb="$native/kestrune_${version}_$(dpkg --print-architecture).deb"
test -f "$native/kestrune-${version}-Linux.tar.gz"
info=$(dpkg-deb --info "$deb")
for field in "Package: kestrune" "Version: $version" "Section: sound"; do
    grep -qx " $field" <<<"$info" || { echo "missing '$field' in:"; echo "$info"; exit 1; }
done
if grep -q "Depends:" <<<"$info"; then
    echo "the package has dependencies:"
    echo "$info"
    exit 1
fi
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/kestrune ./usr/share/man/man1/kestrune.1.gz ./usr/share/doc/kestrune/copyright; do
    grep -q " $file\$" <<<"$contents" || { echo "missing $file in:"; echo "$contents"; exit 1; }
done
dpkg-deb -x "$deb" "$stage/deb"
patches "$stage/deb/usr/bin/kestrune"
lintian --fail-on error,warning "$deb"
ls -l "$deb" "$native/kestrune-${version}-Linux.tar.gz"

echo "-- the Windows .zip, under Wine"
(cd "$windows" && cpack --config CPackConfig.cmake >/dev/null)
zip="$windows/kestrune-${version}-win64.zip"
mkdir "$stage/zip"
(cd "$stage/zip" && cmake -E tar xf "$OLDPWD/$zip")
ls "$stage/zip/kestrune-${version}-win64"
WINEDEBUG=-all patches /usr/lib/wine/wine64 "$stage/zip/kestrune-${version}-win64/kestrune.exe" </dev/null
ls -l "$zip"
