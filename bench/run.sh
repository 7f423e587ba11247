#!/usr/bin/env bash
# Measures kestrune's whole run against the baseline program on the worst case, a file whose last
# page is the largest possible: instruction counts under callgrind (valgrind), then wall time over
# 1000 runs with hyperfine. Last, instruction counts for files with 0 to 1600 KiB of another
# stream's pages after the Vorbis stream's last page. Usage: bench/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestrune bench_baseline make_bench_file >/dev/null
sample="$build/bench.ogg"
"$build/bench/make_bench_file" "$sample"

# instructions FILE COMMAND...: the instructions COMMAND executes on a fresh copy of FILE.
instructions() {
    local file=$1
    shift
    cp "$file" "$build/run.ogg"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "$build/run.ogg" 2>&1 |
        sed -n 's/.*Collected : //p'
}

echo "== instructions (callgrind)"
base=$(instructions "$sample" "$build/bench/bench_baseline")
tool=$(instructions "$sample" "$build/kestrune")
echo "baseline $base, kestrune $tool, ratio $(echo "scale=2; $tool / $base" | bc)"

echo "== wall time (hyperfine)"
hyperfine -N --warmup 50 --runs 1000 --export-json "$build/times.json" \
    "$build/bench/bench_baseline $sample" \
    "$build/kestrune $sample"
python3 - "$build/times.json" <<'PY'
import json, sys
base, tool = (r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"])
print(f"median: baseline {base:.2f} ms, kestrune {tool:.2f} ms, ratio {tool / base:.2f}")
PY

echo "== instructions with another stream's 4 KiB pages after the last Vorbis page"
for pages in 0 100 400; do
    "$build/bench/make_bench_file" "$build/tail.ogg" "$pages"
    echo "$pages pages: $(instructions "$build/tail.ogg" "$build/kestrune")"
done
