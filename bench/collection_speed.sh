#!/usr/bin/env bash
# A check of a whole collection against reading it: the wall time of `kestrune --check -r` over a
# folder of songs against `cat` of the same files, both from a warm cache, and their ratio: with one
# job, with the default jobs, and with the default jobs on two cores (taskset), cat being one
# process whatever the cores.
# The songs are made by sox and oggenc from synthesized sound: eight of four minutes, at several
# qualities, rates and channel counts, copied into album folders up to the size asked for.
# Usage: bench/collection_speed.sh [MiB] [build-dir]    (1024 MiB by default)
# Needs sox, oggenc (vorbis-tools), hyperfine and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
build=${2:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name:channels:rate:quality:sound
songs=(
    "pink:2:44100:3:pinknoise"
    "brown:2:44100:5:brownnoise"
    "sweep:2:48000:4:sine 200-4000"
    "square:1:44100:2:square 110-880"
    "pluck:2:44100:6:pluck 220"
    "white:1:22050:0:whitenoise"
    "saw:2:48000:8:sawtooth 55-440"
    "chord:2:44100:-1:sine 261.6 sine 329.6"
)
for song in "${songs[@]}"; do
    IFS=: read -r name channels rate quality sound <<<"$song"
    # shellcheck disable=SC2086 # the sound is several words for sox
    sox -n -r "$rate" -c "$channels" -b 16 "$work/$name.wav" synth 240 $sound vol 0.3
    oggenc -Q -q "$quality" -o "$work/$name.ogg" "$work/$name.wav"
    rm "$work/$name.wav"
done

# Albums of the eight songs until the collection reaches the size asked for.
mkdir "$work/collection"
total=0
album=0
while [ "$total" -lt $((mib * 1048576)) ]; do
    album=$((album + 1))
    mkdir "$work/collection/album-$album"
    for song in "$work"/*.ogg; do
        cp "$song" "$work/collection/album-$album/"
        total=$((total + $(stat -c %s "$song")))
    done
done
files=("$work"/collection/*/*.ogg)
echo "${#files[@]} files, $((total / 1048576)) MiB in $album albums"

# Both read the same files from memory: the first runs warm the cache.
hyperfine -N -i --warmup 2 --runs 10 --export-json "$work/times.json" \
    "cat ${files[*]}" \
    "$build/kestrune --check -j 1 -r $work/collection" \
    "$build/kestrune --check -r $work/collection" \
    "taskset -c 0,1 $build/kestrune --check -r $work/collection" >/dev/null
python3 - "$work/times.json" "$(nproc)" <<'PY'
import json, sys
cat, one, default, two = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"median wall time: cat {cat:.3f} s")
print(f"kestrune --check -r -j 1: {one:.3f} s, ratio {one / cat:.2f}")
print(f"kestrune --check -r, default jobs on {sys.argv[2]} cores: {default:.3f} s, ratio {default / cat:.2f}")
print(f"kestrune --check -r, default jobs on 2 cores: {two:.3f} s, ratio {two / cat:.2f}")
PY
