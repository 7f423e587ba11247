#!/usr/bin/env python3
"""How much audio oggenc puts on a single page.

When all of a stream's audio sits on one page, that page is both the first audio page, from which
libvorbisfile measures the stream's start, and the last; after the patch such readers keep about
the real length. For each sample rate, quality and kind of sound (mono, made by sox), this finds
by bisection the longest duration, to 0.01 s, whose oggenc output has exactly one page with a
position (a page of audio), and prints a table.

    bench/single_page.py [--rates 8000,22050,...] [--qualities -1,0,...]

Needs sox and oggenc (Debian: sox, vorbis-tools).
"""
import argparse
import os
import struct
import subprocess
import tempfile

SIGNALS = {
    "silence": ["synth", "{d}", "sine", "440", "vol", "0"],
    "tone": ["synth", "{d}", "sine", "440", "vol", "0.5"],
    "sweep": ["synth", "{d}", "sine", "220-880", "vol", "0.5"],
    "noise": ["synth", "{d}", "pinknoise", "vol", "0.5"],
}


def audio_pages(path):
    """Pages of the first stream whose granule position is neither -1 nor 0."""
    data = open(path, "rb").read()
    at, serial, count = 0, None, 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        granule, page_serial = struct.unpack_from("<qI", data, at + 6)
        segments = data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        serial = page_serial if serial is None else serial
        if page_serial == serial and granule > 0:
            count += 1
        at += 27 + segments + body
    return count


def pages_for(work, rate, quality, signal, seconds):
    wav = os.path.join(work, "in.wav")
    ogg = os.path.join(work, "out.ogg")
    effect = [word.format(d=f"{seconds:.2f}") for word in SIGNALS[signal]]
    subprocess.run(["sox", "-R", "-n", "-r", str(rate), "-c", "1", "-b", "16", wav] + effect, check=True)
    subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", "1", "-o", ogg, wav], check=True)
    return audio_pages(ogg)


def longest_single_page(work, rate, quality, signal, limit=120.0):
    low, high = 0.01, limit  # low fits on one page; high does not
    if pages_for(work, rate, quality, signal, high) <= 1:
        return high
    while high - low > 0.011:
        middle = round((low + high) / 2, 2)
        if pages_for(work, rate, quality, signal, middle) <= 1:
            low = middle
        else:
            high = middle
    return low


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rates", default="8000,16000,22050,44100,48000")
    parser.add_argument("--qualities", default="-1,0,3,6,10")
    args = parser.parse_args()
    rates = [int(r) for r in args.rates.split(",")]
    qualities = [q for q in args.qualities.split(",")]
    with tempfile.TemporaryDirectory() as work:
        print("| rate | quality | " + " | ".join(SIGNALS) + " |")
        print("|---|---|" + "---|" * len(SIGNALS))
        for rate in rates:
            for quality in qualities:
                cells = [f"{longest_single_page(work, rate, quality, s):.2f} s" for s in SIGNALS]
                print(f"| {rate} | {quality} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
