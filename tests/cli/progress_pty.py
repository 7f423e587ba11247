"""The progress line on a real terminal, a pseudo-terminal, over a run of a few thousand small
files: however often the files' lines come, the line is drawn at most ten times a second, shows no
bytes for a small file, and is erased for those lines only when they go to that terminal too.
Standard output is read slowly, as a terminal that draws every line takes its time, so that the run
lasts the seconds it does there.

    python3 progress_pty.py TOOL WORK_DIR SAMPLE [EMULATOR...]

A cross build's tool runs under its emulator, whose command comes last.
"""
import os
import pty
import shutil
import subprocess
import sys
import threading
import time

tool, work, sample = sys.argv[1:4]
emulator = sys.argv[4:]
shutil.rmtree(work, ignore_errors=True)
music = os.path.join(work, "music")
for folder in range(40):
    os.makedirs(os.path.join(music, f"{folder:02}"))
    for name in range(100):
        shutil.copyfile(sample, os.path.join(music, f"{folder:02}", f"{name:03}.ogg"))


def drain(descriptor, into, slowly):
    """Reads `descriptor` into `into` until its end; `slowly`, a kilobyte each 5 ms."""
    while True:
        try:
            chunk = os.read(descriptor, 1024 if slowly else 65536)
        except OSError:  # a terminal reads as closed once the run has ended
            return
        if not chunk:
            return
        into.extend(chunk)
        if slowly:
            time.sleep(0.005)


def run(output_on_terminal):
    """Runs --check -r with standard error (and standard output, when asked) on a pseudo-terminal;
    gives what the terminal got, what standard output got elsewhere, and the seconds it took."""
    primary, secondary = pty.openpty()
    terminal, output = bytearray(), bytearray()
    readers = [threading.Thread(target=drain, args=(primary, terminal, output_on_terminal))]
    stdout = secondary
    if not output_on_terminal:
        pipe_out, stdout = os.pipe()
        readers.append(threading.Thread(target=drain, args=(pipe_out, output, True)))
    for reader in readers:
        reader.start()
    started = time.monotonic()
    process = subprocess.Popen([*emulator, tool, "--check", "-r", music], stdout=stdout, stderr=secondary)
    os.close(secondary)
    if not output_on_terminal:
        os.close(stdout)
    status = process.wait(timeout=600)
    elapsed = time.monotonic() - started
    for reader in readers:
        reader.join(timeout=60)
    os.close(primary)
    if not output_on_terminal:
        os.close(pipe_out)
    if status != 0:
        sys.exit(f"status {status}")
    return bytes(terminal), bytes(output), elapsed


failures = []
for on_terminal in (True, False):
    terminal, output, elapsed = run(on_terminal)
    where = "standard output on the terminal" if on_terminal else "standard output on a pipe"
    draws = terminal.count(b"\rkestrune: ")
    erases = sum(1 for piece in terminal.split(b"\r") if piece and piece.strip(b" ") == b"")
    print(f"{where}: {elapsed:.2f} s, {draws} draws, {erases} erases, {len(terminal)} bytes to the terminal")
    if elapsed < 1.5:
        failures.append(f"{where}: the run took {elapsed:.2f} s, too short for the line to show")
    if draws == 0 and elapsed >= 1.5:
        failures.append(f"{where}: the line never showed")
    if draws > 10 * elapsed + 1:
        failures.append(f"{where}: {draws} draws in {elapsed:.2f} s")
    if b"MiB" in terminal:
        failures.append(f"{where}: bytes shown for small files")
    if not on_terminal:
        if erases > 1:
            failures.append(f"{where}: the line was erased {erases} times, for lines that went elsewhere")
        if b"\r" in output or not output.endswith(b"4000 files: 4000 agree, 0 differ.\n"):
            failures.append(f"{where}: standard output is not the run's lines alone")
print("\n".join(failures) or "ok")
sys.exit(1 if failures else 0)
