#!/bin/sh
# Standard output on a full device: the run must fail with status 1, say so on standard error, and
# leave the file unchanged, alone and among several files.
# Usage: dev_full.sh <kestrune> <fixture.ogg> <work dir> [<emulator> [<argument>...]]
set -u
tool=$1 fixture=$2 work=$3
shift 3  # what is left is the emulator that runs a cross build's program, if any
mkdir -p "$work" && cd "$work" || exit 2
expected="kestrune: could not write to standard output."
for args in "a.ogg" "a.ogg b.ogg"; do
    cp "$fixture" a.ogg && cp "$fixture" b.ogg || exit 2
    # shellcheck disable=SC2086
    "$@" "$tool" $args >/dev/full 2>errors
    status=$?
    if [ "$status" -ne 1 ]; then echo "$args: exit status $status, expected 1"; exit 1; fi
    if [ "$(cat errors)" != "$expected" ]; then echo "$args: standard error: $(cat errors)"; exit 1; fi
    for f in a.ogg b.ogg; do
        if ! cmp -s "$f" "$fixture"; then echo "$args: $f changed"; exit 1; fi
    done
done
