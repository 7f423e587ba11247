#!/usr/bin/env bash
# Checks a folder made by packaging/release.sh as the package managers and users would meet it,
# with no network:
#   .ci/check_release.sh <release folder> <version>
# - every file SHA256SUMS lists is there with that hash, and the release has each file it should;
# - the Scoop and winget manifests against the package managers' schemas (../shared/release/
#   schemas), their versions, URLs and hashes (packaging/check/manifests.mjs);
# - Scoop's install done by hand: the zip extracted as the manifest says, its `bin` run under Wine
#   on a song, with the lines and bytes of the Linux release's binary;
# - the Homebrew formula: `ruby -c`, then its install from the source archive and its test block
#   (packaging/check/formula.rb);
# - the source archive alone: a fresh extract passes README's two commands (From source).
set -euo pipefail
cd "$(dirname "$0")/.."
release=$(cd "$1" && pwd)
version=$2
schemas=${KESTRUNE_SCHEMAS:-$(pwd)/../shared/release/schemas}
if [ ! -f "$schemas/scoop.schema.json" ]; then
    echo "check_release.sh: no manifest schemas in $schemas; .ci/fetch_schemas.sh $schemas downloads them" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
song=tests/data/oggenc-44100-stereo-3s.ogg

echo "-- SHA256SUMS"
expected=$(printf '%s\n' "kestrune-$version.tar.gz" "kestrune-$version-linux-x86_64.tar.gz" \
    "kestrune-$version-linux-aarch64.tar.gz" "kestrune_${version}_amd64.deb" "kestrune_${version}_arm64.deb" \
    "kestrune-$version-win64.zip" "kestrune-web-$version.zip" | sort)
listed=$(awk '{print $2}' "$release/SHA256SUMS" | sort)
if [ "$listed" != "$expected" ]; then
    echo "SHA256SUMS lists:"; echo "$listed"; echo "instead of:"; echo "$expected"
    exit 1
fi
(cd "$release" && sha256sum --check --strict SHA256SUMS)

echo "-- what each file holds, and its dates"
python3 .ci/release_contents.py "$release" "$version"

echo "-- Scoop and winget manifests"
(cd packaging/check && npm ci --no-audit --no-fund >/dev/null && node manifests.mjs "$release" "$schemas" "$version")

echo "-- Scoop's install by hand, run under Wine"
read -r extract_dir bin < <(python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); print(m["extract_dir"], m["bin"])' \
    "$release/scoop/kestrune.json")
mkdir "$work/scoop" "$work/linux" "$work/windows-run" "$work/linux-run"
unzip -q "$release/kestrune-$version-win64.zip" -d "$work/scoop"
tar -xzf "$release/kestrune-$version-linux-x86_64.tar.gz" -C "$work/linux"
cp "$song" "$work/windows-run/song.ogg"
cp "$song" "$work/linux-run/song.ogg"
# run FOLDER PROGRAM...: the program on FOLDER/song.ogg, its lines and status added to FOLDER/out.
run() {
    local folder=$1
    shift
    local status=0
    (cd "$folder" && "$@" song.ogg </dev/null >>out 2>&1) || status=$?
    echo "status $status" >>"$folder/out"
}
# A patch, a check that finds it, a restore and a check that agrees; the same bytes after each.
for mode in "" --check --restore --check; do
    run "$work/windows-run" env WINEDEBUG=-all /usr/lib/wine/wine64 "$work/scoop/$extract_dir/$bin" ${mode:+"$mode"}
    run "$work/linux-run" "$work/linux/kestrune-$version-linux-x86_64/bin/kestrune" ${mode:+"$mode"}
    cmp "$work/windows-run/song.ogg" "$work/linux-run/song.ogg"
done
# The same lines, each ended by \r\n on Windows.
if ! sed 's/\r$//' "$work/windows-run/out" | cmp - "$work/linux-run/out" ||
    grep -v '^status ' "$work/windows-run/out" | grep -qv $'\r$'; then
    diff "$work/windows-run/out" "$work/linux-run/out"
    exit 1
fi
cat "$work/linux-run/out"

echo "-- Homebrew formula"
ruby -c "$release/homebrew/kestrune.rb"
ruby packaging/check/formula.rb "$release/homebrew/kestrune.rb" "$release/kestrune-$version.tar.gz" "$work/brew" \
    >"$work/brew.log" 2>&1 || { tail -n 40 "$work/brew.log"; exit 1; }
tail -n 1 "$work/brew.log"

echo "-- the source archive alone: README's two commands in a fresh extract"
mkdir "$work/source"
tar -xzf "$release/kestrune-$version.tar.gz" -C "$work/source"
(cd "$work/source/kestrune-$version" && test ! -e .git &&
    { cmake -B build && cmake --build build -j 8 --target demo; } >demo.log &&
    tail -n 3 demo.log &&
    { cmake -B build && cmake --build build -j 8 && ctest --test-dir build --output-on-failure; } >test.log &&
    tail -n 3 test.log) || { tail -n 40 "$work/source/kestrune-$version/"*.log; exit 1; }
echo "-- the release in $release passes its checks"
