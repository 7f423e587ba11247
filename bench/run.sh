#!/usr/bin/env bash
# Measures kestrune's whole run against the baseline program on the worst case, a file whose last
# page is the largest possible, and on a normal file from a real encoder: instruction counts under
# callgrind (valgrind), then wall time over 1000 runs with hyperfine. Then instruction counts for
# files with 0 to 1600 KiB of another stream's pages after the Vorbis stream's last page, and for a
# stream whose comment header holds a 300 KB picture. Usage: bench/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune bench_baseline make_bench_file >/dev/null
cmake --build "$build" --target vorbisfile_length >/dev/null 2>&1 || true
sample="$build/bench.ogg"
"$build/bench/make_bench_file" "$sample"
normal=tests/data/oggenc-44100-stereo-3s.ogg

# instructions FILE COMMAND...: the instructions COMMAND executes on a fresh copy of FILE.
instructions() {
    local file=$1
    shift
    cp "$file" "$build/run.ogg"
    # A crafted file is refused with status 1: the count is wanted all the same.
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "$build/run.ogg" 2>&1 || true; } |
        sed -n 's/.*Collected : //p'
}

for input in "$sample" "$normal"; do
    echo "== $input: instructions (callgrind)"
    base=$(instructions "$input" "$build/bench/bench_baseline")
    tool=$(instructions "$input" "$build/kestrune")
    echo "baseline $base, kestrune $tool, ratio $(echo "scale=2; $tool / $base" | bc)"

    # Each program has a copy of its own; each run patches it again, at the cost of the first.
    echo "== $input: wall time (hyperfine)"
    cp "$input" "$build/baseline.ogg"
    cp "$input" "$build/kestrune.ogg"
    hyperfine -N --warmup 50 --runs 1000 --export-json "$build/times.json" \
        "$build/bench/bench_baseline $build/baseline.ogg" \
        "$build/kestrune $build/kestrune.ogg"
    python3 - "$build/times.json" <<'PY'
import json, sys
base, tool = (r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"])
print(f"median: baseline {base:.2f} ms, kestrune {tool:.2f} ms, ratio {tool / base:.2f}")
PY
done

# Real encoder output made here from synthesized sound (needs sox and oggenc; ffmpeg where it is
# installed): the patch on a 30 s 48 kHz file from each encoder against the baseline, and --check,
# which reads every page, on a 10-minute oggenc file.
if command -v sox >/dev/null && command -v oggenc >/dev/null; then
    echo "== real files: patch (30 s, 48 kHz) and --check (10 min, 44.1 kHz), instructions"
    sox -n -r 48000 -c 2 -b 16 "$build/30s.wav" synth 30 sine 300-3000 vol 0.5
    sox -n -r 44100 -c 2 -b 16 "$build/10min.wav" synth 600 pinknoise vol 0.3
    oggenc -Q -o "$build/30s.ogg" "$build/30s.wav"
    oggenc -Q -o "$build/10min.ogg" "$build/10min.wav"
    encoded=("oggenc:$build/30s.ogg")
    if command -v ffmpeg >/dev/null; then
        ffmpeg -v error -y -i "$build/30s.wav" -c:a libvorbis "$build/30s-ffmpeg-libvorbis.ogg"
        ffmpeg -v error -y -i "$build/30s.wav" -c:a vorbis -strict -2 "$build/30s-ffmpeg-vorbis.ogg"
        encoded+=("ffmpeg libvorbis:$build/30s-ffmpeg-libvorbis.ogg" "ffmpeg vorbis:$build/30s-ffmpeg-vorbis.ogg")
    fi
    sox "$build/30s.wav" "$build/30s-sox.ogg" && encoded+=("sox:$build/30s-sox.ogg")
    for entry in "${encoded[@]}"; do
        base=$(instructions "${entry#*:}" "$build/bench/bench_baseline")
        tool=$(instructions "${entry#*:}" "$build/kestrune")
        echo "30 s patch, ${entry%%:*}: baseline $base, kestrune $tool, ratio $(echo "scale=2; $tool / $base" | bc)"
    done
    count=$(instructions "$build/10min.ogg" "$build/kestrune" --check)
    echo "10 min --check: $count instructions, $(echo "scale=2; $count / $(stat -c %s "$build/10min.ogg")" | bc) a byte"
fi

echo "== instructions with another stream's 4 KiB pages after the last Vorbis page"
for pages in 0 100 400; do
    "$build/bench/make_bench_file" "$build/tail.ogg" "$pages"
    echo "$pages pages: $(instructions "$build/tail.ogg" "$build/kestrune")"
done

echo "== instructions for a comment header with a 300 KB picture"
"$build/bench/make_bench_file" --cover "$build/cover.ogg"
echo "cover: $(instructions "$build/cover.ogg" "$build/kestrune")"

# Crafted and large inputs: CPU time and peak memory of kestrune's run and of libvorbisfile's open
# (vorbisfile_length, built where libvorbisfile is found), and instructions per byte of the file.
# libvorbisfile's time over zeros grows with the square of their size: it is stopped after 60 s.
echo "== crafted and large inputs (user+system CPU seconds, peak RSS in KB)"
real=tests/data/oggenc-44100-stereo-3s.ogg
MiB=1048576
inputs=()
add() { inputs+=("$1"); }
"$build/bench/make_bench_file" --two-pages "$build/two-pages.ogg" && add two-pages
for kind in claims starts headers; do
    for mib in 1 8; do
        "$build/bench/make_bench_file" --tail "$kind" $((mib * MiB)) "$build/$kind-$mib.ogg" && add "$kind-$mib"
    done
done
"$build/bench/make_bench_file" --tail claims $MiB "$build/claims-after-file-1.ogg" "$real" && add claims-after-file-1
"$build/bench/make_bench_file" --mux $((16 * MiB)) "$build/mux-16.ogg" "$real" && add mux-16
"$build/bench/make_bench_file" --mux-plain $((16 * MiB)) "$build/mux-plain-16.ogg" "$real" && add mux-plain-16
cp "$real" "$build/zeros-1024.ogg" && truncate -s $((1024 * MiB)) "$build/zeros-1024.ogg" && add zeros-1024

# cpu_rss COMMAND...: "user+system seconds, peak KB" of one run, whatever its exit status (a
# crafted file is refused); a run that takes over 60 s is stopped and said so.
cpu_rss() {
    { timeout 60 /usr/bin/time -f "%U %S %M" "$@" 2>&1 >/dev/null || true; } | tail -1 |
        awk '/^[0-9.]+ [0-9.]+ [0-9]+$/ { printf "%.2f s, %d KB", $1 + $2, $3; done = 1 } END { if (!done) printf "over 60 s" }'
}
for name in "${inputs[@]}"; do
    file="$build/$name.ogg"
    cp --sparse=always "$file" "$build/run.ogg"
    line="$name: kestrune $(cpu_rss "$build/kestrune" "$build/run.ogg")"
    if [ -x "$build/bench/vorbisfile_length" ]; then
        line="$line; libvorbisfile $(cpu_rss "$build/bench/vorbisfile_length" "$file")"
    fi
    case $name in
    zeros-*|mux-*) ;;
    *)
        count=$(instructions "$file" "$build/kestrune")
        line="$line; $count instructions, $(echo "scale=1; $count / $(stat -c %s "$file")" | bc) a byte" ;;
    esac
    echo "$line"
done
