#!/usr/bin/env bash
# Regenerates the Ogg Vorbis fixtures in this folder from synthesized sound, with real encoders:
# oggenc (Debian package vorbis-tools), ffmpeg with libvorbis and libtheora (package ffmpeg), VLC
# (vlc-bin and vlc-plugin-base), oggz-chop and oggz-merge (oggz-tools), GStreamer's gst-launch-1.0; the sound is made by sox (package sox),
# the picture by ffmpeg's test source. The tests use the committed files and need none of these
# tools.
#
#   tests/data/make_fixtures.sh
#
# Serial numbers are fixed so that a rerun gives the same pages, except VLC's, which it picks at
# random, and GStreamer's; encoder versions may still change the audio bytes.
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
with_oggenc oggenc-8000-mono-120s.ogg 8000 1 120 -1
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

# Several logical streams in one file. Multiplexed: Vorbis first and a Theora test pattern, whose
# page ends the file; and two Vorbis streams side by side.
ffmpeg -nostdin -loglevel error -y -i "$(synth 44100 2 3)" -f lavfi -i testsrc=size=64x48:rate=10:duration=3 \
    -map 0:a -map 1:v -c:a libvorbis -q:a 0 -c:v libtheora -q:v 2 \
    -fflags +bitexact -flags:a +bitexact -flags:v +bitexact -serial_offset 4242 ffmpeg-vorbis-theora-3s.ogg
ffmpeg -nostdin -loglevel error -y -i "$(synth 44100 2 3)" -i "$(synth 22050 1 2)" -map 0:a -map 1:a \
    -c:a libvorbis -q:a 0 -fflags +bitexact -flags:a +bitexact -serial_offset 4242 ffmpeg-two-vorbis-3s-2s.ogg
# Chained: two oggenc outputs one after the other, as a stream recorder writes them.
oggenc -Q -q 0 --serial 1001 -o "$work/link1.ogg" "$(synth 44100 2 3)"
oggenc -Q -q 0 --serial 1002 -o "$work/link2.ogg" "$(synth 22050 1 2)"
cat "$work/link1.ogg" "$work/link2.ogg" > oggenc-chained-44100-22050.ogg
# Merged: oggz-merge interleaves the same two files for playback side by side; the 44.1 kHz
# stream's first page follows the 22.05 kHz stream's header pages, before any audio.
oggz-merge -o oggz-merge-22050-44100.ogg "$work/link1.ogg" "$work/link2.ogg" 2>/dev/null
# VLC's own Vorbis encoder and muxer; the stream ends with an empty page that carries the final
# position. VLC refuses to run as root, so as root it runs as nobody.
vlc_wav=$(synth 44100 2 4)
mkdir "$work/vlc" && chmod 755 "$work" && chmod 777 "$work/vlc" && chmod 644 "$vlc_wav"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(runuser -u nobody --)
"${as_user[@]}" cvlc -q -I dummy --no-repeat --no-loop "$vlc_wav" \
    --sout "#transcode{acodec=vorb,ab=64,channels=2,samplerate=44100}:std{access=file,mux=ogg,dst=$work/vlc/out.ogg}" \
    vlc://quit 2>/dev/null
cp "$work/vlc/out.ogg" vlc-44100-stereo-4s.ogg
# A piece cut from 10 s on by oggz-chop: its stream starts at position 80000, not 0.
oggenc -Q -q -1 --serial 20261213 -o "$work/whole.ogg" "$(synth 8000 1 30)"
oggz-chop -k -s 10 -o oggz-chop-8000-mono-from-10s.ogg "$work/whole.ogg"
# oggz-chop's default puts a Skeleton track first: the piece from 10 s on, and the whole file.
oggz-chop -s 10 -o oggz-chop-skeleton-8000-mono-from-10s.ogg "$work/whole.ogg"
oggz-chop -o oggz-chop-skeleton-8000-mono-30s.ogg "$work/whole.ogg"
# GStreamer's muxer with its Skeleton track (gstreamer1.0-tools, gstreamer1.0-plugins-base): a
# 440 Hz tone of 200,000 samples.
gst-launch-1.0 -q audiotestsrc num-buffers=200 samplesperbuffer=1000 freq=440 ! \
    audio/x-raw,rate=22050,channels=1 ! audioconvert ! vorbisenc ! oggmux skeleton=true ! \
    filesink location=gstreamer-skeleton-22050-mono-9s.ogg
# Video behind the Skeleton track, which the tool refuses: the Vorbis + Theora file cut from 1 s on.
oggz-chop -s 1 -o cli/skeleton-theora-vorbis.ogg ffmpeg-vorbis-theora-3s.ogg
# A download cut off inside its last page: 100 bytes short.
size=$(stat -c %s oggenc-22050-stereo-6s.ogg)
head -c $((size - 100)) oggenc-22050-stereo-6s.ogg > oggenc-22050-stereo-6s-cut.ogg
# Files without audio: oggenc on an empty WAV writes the three headers and an end page at
# position 0; a download cut right after the header pages (the first two) holds nothing else.
sox -n -r 44100 -c 2 -b 16 "$work/empty.wav" trim 0 0
oggenc -Q -q 0 --serial 20261213 -o oggenc-44100-stereo-empty.ogg "$work/empty.wav"
headers=$(python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
at = 0
for _ in range(2):
    n = b[at + 26]
    at += 27 + n + sum(b[at + 27:at + 27 + n])
print(at)' oggenc-44100-stereo-3s.ogg)
head -c "$headers" oggenc-44100-stereo-3s.ogg > oggenc-44100-stereo-3s-headers-only.ogg
ls -l ./*.ogg

# Ogg Opus, by opus-tools' opusenc (package opus-tools) and by ffmpeg with libopus: stereo and
# mono, an input rate of 44.1 kHz (Opus counts at 48 kHz whatever the input), 5.1 in channel
# mapping family 1; a piece from 10 s on that ffmpeg copies with its positions (its stream starts
# at 480000); and oggz-chop's Skeleton track before an Opus stream.
with_opusenc() {  # with_opusenc NAME RATE CHANNELS SECONDS BITRATE
    opusenc --quiet --bitrate "$5" --serial 20270102 "$(synth "$2" "$3" "$4")" "$1"
}
with_opusenc opusenc-48000-stereo-5s.opus 48000 2 5 24
with_opusenc opusenc-44100-mono-3s.opus 44100 1 3 12
sox -R -n -r 48000 -c 6 -b 16 "$work/six.wav" synth 2 sine 220-880 vol 0.3
opusenc --quiet --bitrate 48 --serial 20270102 "$work/six.wav" opusenc-48000-5.1-2s.opus
ffmpeg -nostdin -loglevel error -y -i "$(synth 48000 1 4)" -c:a libopus -b:a 16k \
    -fflags +bitexact -flags:a +bitexact -serial_offset 4242 ffmpeg-48000-mono-4s.opus
opusenc --quiet --bitrate 12 --serial 20270102 "$(synth 48000 1 20)" "$work/whole.opus"
ffmpeg -nostdin -loglevel error -y -ss 10 -i "$work/whole.opus" -c copy -copyts \
    -fflags +bitexact -serial_offset 4242 ffmpeg-opus-from-10s.opus
opusenc --quiet --bitrate 12 --serial 20270102 "$(synth 48000 1 3)" "$work/short.opus"
oggz-chop -o oggz-chop-skeleton-opus-3s.opus "$work/short.opus"
# Frame sizes from 2.5 to 60 ms, from 8 and 16 kHz sources, and a voice message's shape (mono,
# 16 kb/s, 60 ms frames); GStreamer's opusenc and oggmux.
opusenc --quiet --bitrate 64 --framesize 2.5 --serial 20270102 "$(synth 48000 2 1)" opusenc-2.5ms-stereo-1s.opus
opusenc --quiet --bitrate 16 --framesize 60 --serial 20270102 "$(synth 16000 1 6)" opusenc-voice-16000-6s.opus
opusenc --quiet --bitrate 8 --framesize 40 --serial 20270102 "$(synth 8000 1 4)" opusenc-8000-40ms-4s.opus
gst-launch-1.0 -q audiotestsrc num-buffers=150 ! audio/x-raw,rate=48000,channels=2 ! opusenc bitrate=32000 \
    ! oggmux ! filesink location=gstreamer-opus-48000-stereo-3s.opus
