#!/usr/bin/env bash
# The cost of --check a byte, the checksum's share of it, on 10-minute files made by sox and
# oggenc: the lowest quality (-q -1, mono) at 8, 16 and 44.1 kHz, the lowest bitrates oggenc
# makes, and a high quality (-q 6, stereo, 44.1 kHz). For each, the
# instructions a byte under callgrind with the checksum the processor runs fastest and with the
# portable one (KESTRUNE_CRC=portable). Then the same for streams crafted as an attacker would,
# 1 MiB of small pages or packets after a real file's headers (make_bench_file --stream).
# Usage: bench/check_speed.sh [build-dir]
# Needs sox, oggenc (vorbis-tools), valgrind and bc.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune make_bench_file >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions FILE [ENV...]: what `kestrune --check FILE` executes.
instructions() {
    local file=$1
    shift
    { env "$@" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/kestrune" --check "$file" 2>&1 || true; } |
        sed -n 's/.*Collected : //p' | tr -d ,
}

echo "| file | kb/s | instructions a byte | portable checksum | ratio |"
echo "|---|---|---|---|---|"
for encoding in "low8:1:-1:8000" "low16:1:-1:16000" "low44:1:-1:44100" "high:2:6:44100"; do
    IFS=: read -r name channels quality rate <<<"$encoding"
    sox -n -r "$rate" -c "$channels" -b 16 "$work/$name.wav" synth 600 pinknoise vol 0.3
    oggenc -Q -q "$quality" -o "$work/$name.ogg" "$work/$name.wav"
    size=$(stat -c %s "$work/$name.ogg")
    fast=$(instructions "$work/$name.ogg")
    portable=$(instructions "$work/$name.ogg" KESTRUNE_CRC=portable)
    echo "| 10 min, $rate Hz, oggenc -q $quality, $channels channel(s) | $((size * 8 / 600 / 1000)) |" \
        "$(echo "scale=2; $fast / $size" | bc) | $(echo "scale=2; $portable / $size" | bc) |" \
        "$(echo "scale=2; $fast / $portable" | bc) |"
done

echo
echo "| crafted stream, 1 MiB | instructions a byte | portable checksum |"
echo "|---|---|---|"
for kind in "tiny:pages of one 1-byte packet" "packets:pages of 255 1-byte packets" \
    "between:the same tiny pages, each followed by one of another stream"; do
    "$build/bench/make_bench_file" --stream "${kind%%:*}" 1048576 "$work/stream.ogg" tests/data/oggenc-44100-stereo-3s.ogg
    size=$(stat -c %s "$work/stream.ogg")
    echo "| ${kind#*:} | $(echo "scale=1; $(instructions "$work/stream.ogg") / $size" | bc) |" \
        "$(echo "scale=1; $(instructions "$work/stream.ogg" KESTRUNE_CRC=portable) / $size" | bc) |"
done
