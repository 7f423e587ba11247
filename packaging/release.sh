#!/usr/bin/env bash
# Makes every release file of the checked-out commit into the folder OUT, which must be empty or
# absent:
#   packaging/release.sh [--snapshot] OUT
# A release is made only of a commit whose CHANGELOG.md has a dated section for project()'s version
# and nothing under Unreleased: its files are named for that version and dated that day. With
# --snapshot (as CI makes one on every change) the files are named <version>-snapshot.<commit> and
# dated by the commit, so that no file named for a released version comes from other sources.
# The source archive, the Linux x86-64 and arm64 .tar.gz and .deb, the Windows x64 .zip, the web
# page's site, SHA256SUMS over them, and the Scoop, winget and Homebrew manifests made from those
# very files. Run it on Debian 12 (amd64) with the packages listed in packaging/release.deps; it
# installs nothing itself.
#
# The files depend on the sources alone (and a snapshot's on its commit's time), not on the folder,
# umask, time zone, locale or clock: two runs from any two clones of one commit give the same bytes.
# The manual page's date, the .deb's changelog, winget's ReleaseDate and every archive's file times
# come from one date, SOURCE_DATE_EPOCH, set here.
set -euo pipefail

snapshot=false
if [ "${1:-}" = --snapshot ]; then
    snapshot=true
    shift
fi
if [ $# -ne 1 ] || [[ $1 == -* ]]; then
    echo "usage: packaging/release.sh [--snapshot] OUT" >&2
    exit 1
fi
umask 022
export TZ=UTC LC_ALL=C.UTF-8
# Flags and toolchains from the caller's environment would change the binaries.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_TOOLCHAIN_FILE CMAKE_PREFIX_PATH CMAKE_GENERATOR
case $1 in
/*) out=$1 ;;
*) out=$PWD/$1 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
    echo "release.sh: the checkout has changes; a release is made from a commit as it stands" >&2
    exit 1
fi
# Without cmark the Windows package would lack its HTML documents.
if ! command -v cmark >/dev/null; then
    echo "release.sh: cmark is not installed; packaging/release.deps lists what a release needs" >&2
    exit 1
fi
version=$(sed -n 's/^project(kestrune VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
snapshot_defines=()
if $snapshot; then
    commit=$(git rev-parse --short=12 HEAD)
    snapshot_defines=(-DKESTRUNE_SNAPSHOT="$commit")
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    version=$version-snapshot.$commit
else
    unreleased=$(awk '/^## \[Unreleased\]/ { within = 1; next } /^## \[/ { within = 0 } within && /^(- |### )/' CHANGELOG.md)
    if [ -n "$unreleased" ]; then
        echo "release.sh: CHANGELOG.md lists changes under Unreleased: give them a dated section for $version, or make a --snapshot" >&2
        exit 1
    fi
    date=$(sed -n "s/^## \[$version\] - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)\$/\1/p" CHANGELOG.md)
    if [ -z "$date" ]; then
        echo "release.sh: CHANGELOG.md has no dated section for $version, project()'s version" >&2
        exit 1
    fi
    SOURCE_DATE_EPOCH=$(date -u -d "$date" +%s)
fi
export SOURCE_DATE_EPOCH
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -n "$(ls -A "$out")" ]; then
    echo "release.sh: $out is not empty" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build NAME CMAKE-ARGS...: a release build of the tool alone in $work/NAME.
build() {
    local name=$1
    shift
    echo "-- $name" >&2
    cmake -S "$root" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=OFF \
        "${snapshot_defines[@]}" "$@" >/dev/null
    cmake --build "$work/$name" >/dev/null
}
# package NAME GENERATOR: CPack's package of a build, into $work/NAME/packages.
package() {
    cpack -G "$2" -B "$work/$1/packages" --config "$work/$1/CPackConfig.cmake" >/dev/null
    rm -rf "$work/$1/packages/_CPack_Packages"
}
# project FIELD: project()'s VERSION, HOMEPAGE_URL or DESCRIPTION, as the build read it.
project() {
    sed -n "s/^CMAKE_PROJECT_$1:STATIC=//p" "$work/x86_64/CMakeCache.txt"
}

build x86_64 -DCMAKE_CXX_COMPILER=g++
home=$(project HOMEPAGE_URL)
name=kestrune-$version

echo "-- $name.tar.gz, the sources" >&2
git -c tar.umask=022 archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$work/sources.tar.gz"
python3 packaging/repack.py "$work/sources.tar.gz" "$out/$name.tar.gz"

package x86_64 "TGZ;DEB"
python3 packaging/repack.py "$work/x86_64/packages/$name-linux-x86_64.tar.gz" "$out/$name-linux-x86_64.tar.gz"
cp "$work/x86_64/packages/kestrune_${version}_amd64.deb" "$out/"

build aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
package aarch64 "TGZ;DEB"
python3 packaging/repack.py "$work/aarch64/packages/$name-linux-aarch64.tar.gz" "$out/$name-linux-aarch64.tar.gz"
cp "$work/aarch64/packages/kestrune_${version}_arm64.deb" "$out/"

build win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
package win64 ZIP
python3 packaging/repack.py "$work/win64/packages/$name-win64.zip" "$out/$name-win64.zip"

echo "-- web" >&2
# Debian's em++ finds its node modules there when node is not Debian's own.
NODE_PATH=/usr/share/nodejs emcmake cmake -S "$root" -B "$work/web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "${snapshot_defines[@]}" >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$work/web" >/dev/null
python3 packaging/repack.py "$work/web/kestrune-web-$version.zip" "$out/kestrune-web-$version.zip"

files=("$name.tar.gz" "$name-linux-x86_64.tar.gz" "$name-linux-aarch64.tar.gz" "kestrune_${version}_amd64.deb"
    "kestrune_${version}_arm64.deb" "$name-win64.zip" "kestrune-web-$version.zip")
(cd "$out" && sha256sum "${files[@]}") >"$out/SHA256SUMS"

echo "-- manifests" >&2
sum() {
    sed -n "s/^\([0-9a-f]\{64\}\)  $1\$/\1/p" "$out/SHA256SUMS"
}
# The values the templates name, each worked out once.
substitutions=(
    -e "s|@VERSION@|$version|g"
    -e "s|@HOMEPAGE@|$home|g"
    -e "s|@DESCRIPTION@|$(project DESCRIPTION)|g"
    -e "s|@RELEASE_DATE@|$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)|g"
    -e "s|@SOURCE_SHA256@|$(sum "$name.tar.gz")|g"
    -e "s|@WINDOWS_SHA256@|$(sum "$name-win64.zip")|g"
    -e "s|@WINDOWS_SHA256_UPPER@|$(sum "$name-win64.zip" | tr a-f A-F)|g"
)
# fill TEMPLATE OUTPUT: the template with each @NAME@ replaced by the release's value.
fill() {
    mkdir -p "$(dirname "$2")"
    sed "${substitutions[@]}" "$1" >"$2"
    if grep -n "@[A-Z0-9_]*@" "$2"; then
        echo "release.sh: $1 names a value release.sh doesn't know" >&2
        exit 1
    fi
}
fill packaging/scoop/kestrune.json.in "$out/scoop/kestrune.json"
for template in packaging/winget/*.yaml.in; do
    fill "$template" "$out/winget/$(basename "$template" .in)"
done
fill packaging/homebrew/kestrune.rb.in "$out/homebrew/kestrune.rb"

echo "-- done: $out" >&2
(cd "$out" && find . -type f | sort)
