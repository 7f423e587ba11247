#!/usr/bin/env bash
# Compares two folders made by packaging/release.sh, file by file. For each file that differs, or
# that only one has, names it and shows where the bytes first differ (diffoscope's report too,
# where it is installed). Exits 1 if any file differs.
#   .ci/compare_releases.sh <first> <second>
set -euo pipefail
first=$1
second=$2
status=0
while read -r file; do
    if [ ! -f "$first/$file" ] || [ ! -f "$second/$file" ]; then
        echo "$file: only in $([ -f "$first/$file" ] && echo "$first" || echo "$second")"
        status=1
    elif ! difference=$(cmp "$first/$file" "$second/$file"); then
        status=1
        echo "$difference"
        offset=$(sed -n 's/.* byte \([0-9]*\),.*/\1/p' <<<"$difference")
        offset=$(( ${offset:-1} > 33 ? ${offset:-1} - 33 : 0 ))
        for side in "$first" "$second"; do
            echo "$side/$file from byte $((offset + 1)):"
            od -A d -t x1z -j "$offset" -N 64 "$side/$file"
        done
        if command -v diffoscope >/dev/null; then
            diffoscope "$first/$file" "$second/$file" | head -n 200 || true
        fi
    fi
done < <( (cd "$first" && find . -type f; cd "$second" && find . -type f) | sed 's|^\./||' | sort -u)
if [ "$status" -eq 0 ]; then
    echo "$first and $second are the same, file for file: $(cd "$first" && find . -type f | wc -l) files"
fi
exit "$status"
