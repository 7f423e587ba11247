"""Drives the committed completions through the shells themselves, as a user at a prompt would:
a partial option completes to the real one, and after -r a folder's name completes to the folder.
bash with bash-completion and fish are asked directly; zsh, whose completion runs only in its line
editor, is typed at on a pseudo-terminal. The PowerShell script, which no shell here runs, must
name exactly the options that --help, made from the same table, lists.

    python3 shells.py TOOL COMPLETIONS_DIR WORK_DIR [EMULATOR...]

A cross build's tool runs under its emulator, whose command comes last; the shells are this machine's.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

tool, completions, work = (os.path.abspath(argument) for argument in sys.argv[1:4])
emulator = sys.argv[4:]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "music"))
for name in ("song.ogg", "notes.txt", "my song.ogg", "voice.opus"):
    open(os.path.join(work, name), "w").close()
failures = []
ran = []


def expect(shell, what, got, wanted):
    if got != wanted:
        failures.append(f"{shell}: {what}: got {got!r}, wanted {wanted!r}")


bash_completion = "/usr/share/bash-completion/bash_completion"
if shutil.which("bash") and os.path.exists(bash_completion):
    ran.append("bash")
    script = f"""
source {bash_completion}
source "{completions}/kestrune.bash"
complete -p kestrune >/dev/null || exit 1
ask() {{ COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _kestrune; echo "${{COMPREPLY[*]}}"; }}
ask kestrune --che
ask kestrune --re
ask kestrune -r mu
ask kestrune so
ask kestrune -- --
ask kestrune vo
ask kestrune -j ''
"""
    lines = subprocess.run(["bash", "-c", script], cwd=work, capture_output=True, text=True).stdout.split("\n")
    # After -j, which takes a number, nothing is offered.
    for what, got, wanted in zip(["--che", "--re", "-r mu", "so", "-- --", "vo", "-j"], lines,
                                 ["--check", "--restore --recursive", "music", "song.ogg", "", "voice.opus", ""]):
        expect("bash", what, got, wanted)

if shutil.which("fish"):
    ran.append("fish")
    # Folders and Ogg files, as bash and zsh offer: not notes.txt.
    for typed, wanted in (("kestrune --che", ["--check"]), ("kestrune -r mu", ["music/"]), ("kestrune --js", ["--json"]),
                          ("kestrune ", ["music/", "my song.ogg", "song.ogg", "voice.opus"]), ("kestrune -j ", [])):
        run = subprocess.run(["fish", "--no-config", "-c", f"source {completions}/kestrune.fish; complete -C '{typed}'"],
                             cwd=work, capture_output=True, text=True)
        expect("fish", typed, [line.split("\t")[0] for line in run.stdout.splitlines()], wanted)


def line_after_tab(shell, typed):
    """What the line of `shell` ("zsh", or "bash" without bash-completion) holds once `typed` and a
    tab are typed at its prompt, with the completion loaded as each shell loads it."""
    primary, secondary = pty.openpty()
    buffer_file = os.path.join(work, f"{shell}-buffer")
    if os.path.exists(buffer_file):
        os.remove(buffer_file)
    command = ["zsh", "-f", "-i"] if shell == "zsh" else ["bash", "--norc", "--noprofile", "-i"]
    process = subprocess.Popen(command, stdin=secondary, stdout=secondary, stderr=secondary, cwd=work,
                               env={"PATH": os.environ["PATH"], "HOME": work, "TERM": "dumb"})
    os.close(secondary)
    if shell == "zsh":
        setup = (f"fpath=({completions} $fpath); autoload -Uz compinit; compinit -u -D; "
                 f"show() {{ print -rn -- \"$BUFFER\" > {buffer_file}; }}; zle -N show; bindkey '^X' show\n")
    else:
        setup = (f"source {completions}/kestrune.bash; "
                 f"bind -x '\"\\C-x\": printf %s \"$READLINE_LINE\" > {buffer_file}'\n")

    def type_in(text):
        os.write(primary, text.encode())
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:  # the terminal's echo is read and dropped
            if select.select([primary], [], [], 0.2)[0]:
                try:
                    os.read(primary, 65536)
                except OSError:
                    return

    type_in(setup)
    type_in(typed + "\t")
    type_in("\x18")
    type_in("\x15exit\n")
    process.wait(timeout=10)
    os.close(primary)
    with open(buffer_file) as f:
        return f.read()


if shutil.which("zsh"):
    ran.append("zsh")
    expect("zsh", "--che", line_after_tab("zsh", "kestrune --che"), "kestrune --check ")
    expect("zsh", "-r mu", line_after_tab("zsh", "kestrune -r mu"), "kestrune -r music/")
    expect("zsh", "vo", line_after_tab("zsh", "kestrune vo"), "kestrune voice.opus ")

# bash without bash-completion: a name with a space goes in quoted, as one argument.
if shutil.which("bash"):
    ran.append("bash without bash-completion")
    expect("bash", "my", line_after_tab("bash", "kestrune my"), "kestrune my\\ song.ogg ")
    expect("bash", "vo", line_after_tab("bash", "kestrune vo"), "kestrune voice.opus ")

# PowerShell: the options it offers are --help's, every spelling once.
help_text = subprocess.run([*emulator, tool, "--help"], capture_output=True, text=True).stdout
listed = []
for line in help_text.splitlines():
    found = re.match(r"^  (-[-a-z]*)(?:, (--[a-z]+))?(?: [A-Z]+)?  ", line)
    if found:
        listed += [name for name in found.groups() if name]
with open(os.path.join(completions, "_kestrune.ps1")) as f:
    offered = re.findall(r"^        ,@\('([^']+)'", f.read(), re.M)
expect("PowerShell", "the options", sorted(offered), sorted(listed))
if len(listed) < 7:
    failures.append(f"--help lists too few options to compare: {listed}")

print("shells driven: " + (", ".join(ran) or "none"))
print("\n".join(failures) or "ok")
sys.exit(1 if failures else 0)
