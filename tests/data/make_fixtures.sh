#!/usr/bin/env bash
# Regenerates the Ogg Vorbis fixtures in this folder from synthesized sound, with real encoders:
# oggenc (Debian package vorbis-tools) and ffmpeg with libvorbis (package ffmpeg); the sound is
# made by sox (package sox). The tests use the committed files and need none of these tools.
#
#   tests/data/make_fixtures.sh
#
# Serial numbers are fixed so that a rerun gives the same pages; encoder versions may still
# change the audio bytes.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# synth RATE CHANNELS SECONDS -> a WAV file of a chord sweeping upwards with a little noise
synth() {
    local out="$work/$1-$2-$3.wav"
    if [ "$2" = 2 ]; then
        sox -R -n -r "$1" -c 2 -b 16 "$out" synth "$3" sine 220-880 sine 330-990 vol 0.5
    else
        sox -R -n -r "$1" -c 1 -b 16 "$out" synth "$3" sine 220-880 vol 0.5
    fi
    echo "$out"
}

# with_oggenc NAME RATE CHANNELS SECONDS QUALITY
with_oggenc() {
    oggenc -Q -q "$5" --serial 20261213 -o "$1" "$(synth "$2" "$3" "$4")"
}

# with_ffmpeg NAME RATE CHANNELS SECONDS QUALITY
with_ffmpeg() {
    ffmpeg -nostdin -loglevel error -y -i "$(synth "$2" "$3" "$4")" -c:a libvorbis -q:a "$5" \
        -fflags +bitexact -flags:a +bitexact -serial_offset 4242 "$1"
}

with_oggenc oggenc-8000-mono-30s.ogg 8000 1 30 -1
with_oggenc oggenc-22050-stereo-6s.ogg 22050 2 6 0
with_oggenc oggenc-44100-stereo-3s.ogg 44100 2 3 0
with_oggenc oggenc-48000-mono-8s.ogg 48000 1 8 0
with_oggenc oggenc-96000-stereo-2s.ogg 96000 2 2 -1
with_oggenc oggenc-44100-mono-0.4s.ogg 44100 1 0.4 0
with_ffmpeg ffmpeg-8000-stereo-20s.ogg 8000 2 20 0
with_ffmpeg ffmpeg-22050-mono-0.5s.ogg 22050 1 0.5 0
with_ffmpeg ffmpeg-44100-mono-12s.ogg 44100 1 12 0
with_ffmpeg ffmpeg-48000-stereo-4s.ogg 48000 2 4 0
with_ffmpeg ffmpeg-96000-mono-1s.ogg 96000 1 1 0
ls -l ./*.ogg
