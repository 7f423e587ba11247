#!/usr/bin/env python3
"""Checks what each release file holds, as a table: the program, the manual page, the documents
and the shell completions, where each system looks for them; and that every date in the release
is one date: the manual pages' and the .deb changelog's day and winget's ReleaseDate, and the
time of every entry of every archive.

    .ci/release_contents.py RELEASE VERSION
"""
import gzip
import io
import re
import subprocess
import sys
import tarfile
import zipfile
from datetime import datetime, timezone

release, version = sys.argv[1:]
name = f"kestrune-{version}"
docs = ["README.md", "LICENSE", "CHANGELOG.md", "guide.md", "kestrune.schema.json", "web-desktop-light.png",
        "web-phone-dark.png"]
linux = (["bin/kestrune", "share/man/man1/kestrune.1", "share/bash-completion/completions/kestrune",
          "share/zsh/site-functions/_kestrune", "share/fish/vendor_completions.d/kestrune.fish"]
         + [f"share/doc/kestrune/{doc}" for doc in docs])
deb = (["usr/bin/kestrune", "usr/share/man/man1/kestrune.1.gz", "usr/share/bash-completion/completions/kestrune",
        "usr/share/zsh/vendor-completions/_kestrune", "usr/share/fish/vendor_completions.d/kestrune.fish",
        "usr/share/doc/kestrune/copyright", "usr/share/doc/kestrune/changelog.gz",
        "usr/share/lintian/overrides/kestrune"]
       + [f"usr/share/doc/kestrune/{doc}" for doc in docs if doc not in ("LICENSE", "CHANGELOG.md")])
windows = ["kestrune.exe", "_kestrune.ps1", "guide.html", "CHANGELOG.html"] + docs
table = {
    f"{name}-linux-x86_64.tar.gz": [f"{name}-linux-x86_64/{path}" for path in linux],
    f"{name}-linux-aarch64.tar.gz": [f"{name}-linux-aarch64/{path}" for path in linux],
    f"kestrune_{version}_amd64.deb": deb,
    f"kestrune_{version}_arm64.deb": deb,
    f"{name}-win64.zip": [f"{name}-win64/{path}" for path in windows],
}


def tar_entries(data):
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:*") as archive:
        return {member.name.lstrip("./"): (member.mtime, archive.extractfile(member).read() if member.isfile() else None)
                for member in archive.getmembers() if member.name.strip("./")}


def zip_entries(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return {info.filename.rstrip("/"): (datetime(*info.date_time, tzinfo=timezone.utc).timestamp(),
                                            None if info.is_dir() else archive.read(info)) for info in archive.infolist()}


failures = []
times = {}
days = {}
with open(f"{release}/winget/kestrune.kestrune.installer.yaml", encoding="utf-8") as f:
    days["winget's ReleaseDate"] = re.search(r"^ReleaseDate: (\S+)", f.read(), re.M).group(1)
print(f"| file | program, manual, documents, completions | entries' time |")
print("|---|---|---|")
for file, wanted in table.items():
    path = f"{release}/{file}"
    if file.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True).stdout
        entries = tar_entries(data)
    elif file.endswith(".zip"):
        entries = zip_entries(open(path, "rb").read())
    else:
        entries = tar_entries(open(path, "rb").read())
    missing = [entry for entry in wanted if entry not in entries]
    if missing:
        failures.append(f"{file} lacks {', '.join(missing)}")
    files = {entry for entry, (_, data) in entries.items() if data is not None}
    extra = sorted(files - set(wanted))
    if extra:
        failures.append(f"{file} holds what the table doesn't name: {', '.join(extra)}")
    times[file] = {mtime for mtime, _ in entries.values()}
    for entry, (_, data) in entries.items():
        if entry.endswith("man1/kestrune.1") or entry.endswith("man1/kestrune.1.gz"):
            text = gzip.decompress(data) if entry.endswith(".gz") else data
            title = re.search(rb'^\.TH KESTRUNE 1 (\S+) "kestrune ([^"]+)"', text, re.M)
            days[f"{file}'s manual page"] = title.group(1).decode()
            if title.group(2).decode() != version:
                failures.append(f"{file}'s manual page names kestrune {title.group(2).decode()}")
        if entry.endswith("changelog.gz"):
            text = gzip.decompress(data).decode()
            if not text.startswith(f"kestrune ({version}) "):
                failures.append(f"{file}'s changelog begins with {text.splitlines()[0]!r}")
            if "  * " not in text.split("\n -- ")[0]:
                failures.append(f"{file}'s changelog has no entries for {version}")
            stamp = re.search(r"^ -- .*  (.+)$", text, re.M).group(1)
            days[f"{file}'s changelog"] = datetime.strptime(stamp, "%a, %d %b %Y %H:%M:%S %z").strftime("%Y-%m-%d")
    shown = ", ".join(sorted({datetime.fromtimestamp(t, timezone.utc).isoformat() for t in times[file]}))
    print(f"| {file} | {len(wanted) - len(missing)} of {len(wanted)} | {shown} |")

for label, day in days.items():
    print(f"{label}: {day}")
if len(set(days.values())) != 1:
    failures.append(f"the dates differ: {days}")
all_times = set().union(*times.values())
# A zip's times are whole seconds of two, a tar's whole seconds: they must be one time all the same.
if max(all_times) - min(all_times) > 1 or datetime.fromtimestamp(min(all_times), timezone.utc).strftime("%Y-%m-%d") != \
        next(iter(days.values())):
    failures.append(f"the archives' times are not one, the release's day: {sorted(all_times)}")
print("\n".join(failures) or "-- every file holds what it should, and every date is the release's")
sys.exit(1 if failures else 0)
