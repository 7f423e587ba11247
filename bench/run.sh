#!/usr/bin/env bash
# Times kestrune's whole run against the baseline program on a file whose last page is the
# largest possible, with hyperfine (Debian package `hyperfine`). Usage: bench/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune bench_baseline make_bench_file >/dev/null
sample="$build/bench.ogg"
"$build/bench/make_bench_file" "$sample"
hyperfine -N --warmup 50 --runs 1000 \
    "$build/bench/bench_baseline $sample" \
    "$build/kestrune $sample"
