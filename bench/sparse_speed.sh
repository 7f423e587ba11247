#!/usr/bin/env bash
# Sparse files at the limits of the sizes the tool reads: a real file at the start, a hole, and at
# the very end a copy of its last page, another stream's page or nothing. Prints the wall time of
# the patch and of --check on each (the least of 5 runs, on a fresh file each time) and the calls
# that ask the system where data lies. The holes are skipped, so every run takes milliseconds
# whatever the size; a tool that read them would take years. Needs a file system that takes sparse
# files of 2^62 bytes and more (tmpfs, XFS, btrfs; not ext4) and python3.
#   bench/sparse_speed.sh [kestrune] [folder]     (defaults: build/kestrune, /dev/shm)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/kestrune}
folder=${2:-/dev/shm}
real=tests/data/oggenc-44100-stereo-3s.ogg
file="$folder/kestrune-bench-sparse.ogg"
trap 'rm -f "$file"' EXIT

# make SIZE TAIL: the real file, then a hole, then TAIL (last: its last page; other: the same page
# of another serial; none) ending at SIZE.
make() {
    python3 - "$real" "$file" "$1" "$2" <<'PY'
import os, struct, sys, zlib
real, path, size, tail = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
data = open(real, "rb").read()
at = last = 0
while at < len(data):
    n = data[at + 26]
    last, at = at, at + 27 + n + sum(data[at + 27:at + 27 + n])
page = bytearray(data[last:])
if tail == "other":
    # Another serial, and the checksum made anew (the Ogg CRC: polynomial 0x04C11DB7, no reflection).
    page[14:18] = struct.pack("<I", 0x0BADF00D)
    page[22:26] = b"\0\0\0\0"
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    page[22:26] = struct.pack("<I", crc)
with open(path, "wb") as out:
    out.write(data)
    out.truncate(size)
    if tail != "none":
        out.seek(size - len(page))
        out.write(page)
PY
}

if ! truncate -s $(((1 << 62) + 1)) "$file" 2>/dev/null; then
    echo "$folder does not take sparse files of 2^62 bytes: give another folder" >&2
    exit 2
fi
limit=$(((1 << 63) - (1 << 20) - 1 + 1))  # 2^63 less 1 MiB, the largest size read
printf '%-32s %-8s %-10s %-8s %s\n' size tail mode "least s" "SEEK_DATA calls"
for size in $((1 << 40)) $((1 << 62)) "$limit"; do
    for tail in last other none; do
        for mode in patch check; do
            best=
            for _ in 1 2 3 4 5; do
                make "$size" "$tail"
                args=("$file")
                [ "$mode" = check ] && args=(--check "$file")
                start=$(date +%s.%N)
                "$tool" "${args[@]}" >/dev/null 2>&1 || true
                took=$(python3 -c "print(f'{$(date +%s.%N) - $start:.4f}')")
                best=$(python3 -c "print(min(float('$took'), float('${best:-inf}')))")
            done
            make "$size" "$tail"
            calls=$(strace -f -e trace=lseek "$tool" "${args[@]}" 2>&1 >/dev/null | grep -c SEEK_DATA || true)
            printf '%-32s %-8s %-10s %-8s %s\n' "$size" "$tail" "$mode" "$best" "$calls"
        done
    done
done
