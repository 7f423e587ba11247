#!/usr/bin/env bash
# Ogg Opus: the instructions a byte of --check on 10-minute files made by opusenc from pink noise
# at 16 and 64 kb/s, and the instructions of the patch of real opusenc and ffmpeg files against
# the baseline program's (open, read the first 4 KiB and the last 66 KiB, write 282 bytes).
# Usage: bench/opus_speed.sh [build-dir]
# Needs sox, opusenc (opus-tools), ffmpeg, valgrind and bc. The noise is the same at each run
# (sox -R), so that runs can be compared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune bench_baseline >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions FILE COMMAND...: the instructions COMMAND executes on a fresh copy of FILE.
instructions() {
    local file=$1
    shift
    cp "$file" "$work/run.opus"
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "$work/run.opus" 2>&1 || true; } |
        sed -n 's/.*Collected : //p' | tr -d ,
}

echo "| 10 min, opusenc | kb/s | --check, instructions a byte |"
echo "|---|---|---|"
sox -R -n -r 48000 -c 1 -b 16 "$work/noise.wav" synth 600 pinknoise vol 0.3
for bitrate in 16 64; do
    opusenc --quiet --bitrate "$bitrate" "$work/noise.wav" "$work/$bitrate.opus"
    size=$(stat -c %s "$work/$bitrate.opus")
    echo "| mono, --bitrate $bitrate | $((size * 8 / 600 / 1000)) |" \
        "$(echo "scale=2; $(instructions "$work/$bitrate.opus" "$build/kestrune" --check) / $size" | bc) |"
done

echo
echo "| the patch | baseline | kestrune | ratio |"
echo "|---|---|---|---|"
sox -R -n -r 48000 -c 2 -b 16 "$work/song.wav" synth 20 pinknoise vol 0.3
opusenc --quiet --bitrate 96 "$work/song.wav" "$work/opusenc.opus"
ffmpeg -nostdin -loglevel error -y -i "$work/song.wav" -c:a libopus -b:a 96k "$work/ffmpeg.opus"
for name in opusenc ffmpeg; do
    base=$(instructions "$work/$name.opus" "$build/bench/bench_baseline")
    tool=$(instructions "$work/$name.opus" "$build/kestrune")
    echo "| 20 s stereo, $name, 96 kb/s | $base | $tool | $(echo "scale=2; $tool / $base" | bc) |"
done
