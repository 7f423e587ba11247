"""Standard output on a pipe whose reader is gone, as `kestrune ... | head -1` leaves it once head
has ended: the run stops with status 1 and says so once on standard error, and the files are left
unchanged, the next one never begun.

    python3 closed_pipe.py TOOL WORK_DIR SAMPLE [EMULATOR...]
"""
import os
import shutil
import subprocess
import sys

tool, work, sample, *emulator = sys.argv[1:]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "music"))
files = [os.path.join(work, "music", name) for name in ("a.ogg", "b.ogg")]
for name in files:
    shutil.copyfile(sample, name)
with open(sample, "rb") as f:
    original = f.read()

failures = []
for arguments in ([files[0], files[1]], ["--restore", files[0], files[1]], ["--check", "-r", os.path.join(work, "music")]):
    reader, writer = os.pipe()
    os.close(reader)
    # restore_signals (the default) gives the tool SIGPIPE's default action: it must ignore it itself.
    run = subprocess.run(emulator + [tool] + arguments, stdout=writer, stderr=subprocess.PIPE, timeout=60)
    os.close(writer)
    if run.returncode != 1:
        failures.append(f"{arguments}: status {run.returncode}, expected 1")
    if run.stderr != b"kestrune: could not write to standard output.\n":
        failures.append(f"{arguments}: standard error {run.stderr!r}")
    for name in files:
        with open(name, "rb") as f:
            if f.read() != original:
                failures.append(f"{arguments}: {name} was changed")

if failures:
    sys.exit("\n".join(failures))
print("closed pipe: 3 runs stopped with status 1, files unchanged")
