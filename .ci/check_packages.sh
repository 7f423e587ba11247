#!/usr/bin/env bash
# Checks what a user installs: `cmake --install` into a staging prefix, the .deb and .tar.gz made
# by cpack from the native build, and the .zip made by the Windows cross build, run under Wine.
# With a third folder, an aarch64 cross build, its arm64 .deb too. Everything goes into a temporary
# folder; nothing is installed into the system.
#   .ci/check_packages.sh <native build dir> <Windows build dir> [<aarch64 build dir>]
set -euo pipefail
native=$1
windows=$2
arm64=${3:-}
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
# The documents link to each other, and to their own headings, where they are installed.
python3 .ci/check_document_links.py "$stage/prefix/share/doc/kestrune"
find "$stage/prefix" -type f | sed "s|$stage/prefix/||" | sort

# check_deb DEB ARCH RUNNER...: the .deb's fields, files and lintian, and its binary, extracted
# with dpkg-deb -x, patching a fixture when run by RUNNER (nothing natively, or an emulator).
check_deb() {
    local deb=$1 arch=$2
    shift 2
    local info contents
    info=$(dpkg-deb --info "$deb")
    for field in "Package: kestrune" "Version: $version" "Section: sound" "Architecture: $arch"; do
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
    rm -rf "$stage/deb"
    dpkg-deb -x "$deb" "$stage/deb"
    patches "$@" "$stage/deb/usr/bin/kestrune"
    lintian --fail-on error,warning "$deb"
    ls -l "$deb"
}

echo "-- the .deb and .tar.gz"
(cd "$native" && cpack --config CPackConfig.cmake >/dev/null)
test -f "$native/kestrune-${version}-linux-$(uname -m).tar.gz"
check_deb "$native/kestrune_${version}_$(dpkg --print-architecture).deb" "$(dpkg --print-architecture)"
ls -l "$native/kestrune-${version}-linux-$(uname -m).tar.gz"

if [ -n "$arm64" ]; then
    echo "-- the arm64 .deb from the aarch64 cross build, its binary under qemu"
    (cd "$arm64" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
    check_deb "$arm64/kestrune_${version}_arm64.deb" arm64 qemu-aarch64-static
fi

echo "-- the Windows .zip, under Wine"
(cd "$windows" && cpack --config CPackConfig.cmake >/dev/null)
zip="$windows/kestrune-${version}-win64.zip"
mkdir "$stage/zip"
(cd "$stage/zip" && cmake -E tar xf "$OLDPWD/$zip")
ls "$stage/zip/kestrune-${version}-win64"
python3 .ci/check_document_links.py "$stage/zip/kestrune-${version}-win64"
WINEDEBUG=-all patches /usr/lib/wine/wine64 "$stage/zip/kestrune-${version}-win64/kestrune.exe" </dev/null
ls -l "$zip"
