#!/usr/bin/env bash
# Files on slow storage: each open, read and write of the files waits 2 ms first, as a round trip
# to a network share does (bench/slow_storage.c, an LD_PRELOAD library, on a dynamically linked
# build). 2,000 copies of a 30 s oggenc file in 20 folders; the wall time of `--check -r` and of
# the patch at -j 1 and -j 8, beside the floor, one open and one read of each file, done one
# after another and eight at a time.
# Usage: bench/slow_storage.sh [build-dir]
# Needs sox, oggenc (vorbis-tools), gcc and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-slow}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$build" --target kestrune >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -shared -fPIC -D_FILE_OFFSET_BITS=64 -o "$work/slow.so" bench/slow_storage.c -ldl

sox -R -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 30 pinknoise vol 0.3
oggenc -Q -q 3 -o "$work/song.ogg" "$work/song.wav"
# The collection, made again before each run, since the patch changes it.
make_collection() {
    rm -rf "$work/share"
    for folder in $(seq 1 20); do
        mkdir -p "$work/share/$folder"
        for song in $(seq 1 100); do
            cp "$work/song.ogg" "$work/share/$folder/$song.ogg"
        done
    done
}
# seconds COMMAND...: the wall time of COMMAND with the slow storage, on a fresh collection.
seconds() {
    make_collection
    python3 - "$work/slow.so" "$@" <<'PY'
import os, subprocess, sys, time
env = dict(os.environ, LD_PRELOAD=sys.argv[1])
start = time.monotonic()
subprocess.run(sys.argv[2:], env=env, stdout=subprocess.DEVNULL, check=False)
print(f"{time.monotonic() - start:.2f}")
PY
}
# The floor: each file opened and read once (python's own open and one read of 1 MiB).
floor='import sys, concurrent.futures as f
def read(p):
    with open(p, "rb", buffering=0) as file: file.read(1 << 20)
paths = [f"{sys.argv[1]}/{d}/{s}.ogg" for d in range(1, 21) for s in range(1, 101)]
with f.ThreadPoolExecutor(int(sys.argv[2])) as pool: list(pool.map(read, paths))'

echo "| 2,000 files, 2 ms a call | -j 1 (s) | -j 8 (s) | -j 1 / -j 8 |"
echo "|---|---|---|---|"
one=$(seconds python3 -c "$floor" "$work/share" 1)
eight=$(seconds python3 -c "$floor" "$work/share" 8)
echo "| the floor: open and read each file | $one | $eight | $(python3 -c "print(f'{$one / $eight:.1f}')") |"
for mode in --check patch; do
    args=(-r "$work/share")
    [ "$mode" = patch ] || args=("$mode" "${args[@]}")
    one=$(seconds "$build/kestrune" -j 1 "${args[@]}")
    eight=$(seconds "$build/kestrune" -j 8 "${args[@]}")
    echo "| kestrune $mode -r | $one | $eight | $(python3 -c "print(f'{$one / $eight:.1f}')") |"
done
