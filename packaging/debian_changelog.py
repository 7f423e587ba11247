#!/usr/bin/env python3
"""Writes the .deb's changelog (Debian's format) from CHANGELOG.md: an entry for each released
version, newest first, with its entries and its date. A snapshot's package (its version names a
snapshot, 1.1.0-snapshot.<commit>) begins with an entry for the snapshot itself, holding what
CHANGELOG.md lists as unreleased, dated `top_date`; a release's begins with its own section.

    debian_changelog.py CHANGELOG.md PACKAGE VERSION MAINTAINER TOP_DATE > changelog
TOP_DATE is in RFC 5322's form, as `date -R` writes it.
"""
import re
import sys
import textwrap
from datetime import datetime, timezone

changelog, package, version, maintainer, top_date = sys.argv[1:]

# The sections: [name, date or None, [(heading or None, [entry text, ...]), ...]]
sections = []
with open(changelog, encoding="utf-8") as f:
    lines = f.read().split("\n")
entry = None
for line in lines:
    found = re.match(r"^## \[([^\]]+)\](?: - (\d{4}-\d{2}-\d{2}))?\s*$", line)
    if found:
        sections.append([found.group(1), found.group(2), [[None, []]]])
        entry = None
        continue
    if not sections or re.match(r"^\[[^\]]+\]: ", line):
        continue  # before the first section, or a link's target
    groups = sections[-1][2]
    if line.startswith("### "):
        groups.append([line[4:].strip(), []])
        entry = None
    elif line.startswith("- "):
        groups[-1][1].append(line[2:].strip())
        entry = groups[-1][1]
    elif line.startswith("  ") and entry is not None:
        entry[-1] += " " + line.strip()
    elif line.strip():
        groups[-1][1].append(line.strip())  # a paragraph of its own, such as "The first release."
        entry = groups[-1][1]
    else:
        entry = None


def debian_date(day):
    return datetime.strptime(day, "%Y-%m-%d").replace(tzinfo=timezone.utc).strftime("%a, %d %b %Y %H:%M:%S +0000")


def write_entry(name, date, groups):
    out = [f"{package} ({name}) unstable; urgency=medium", ""]
    items = [(heading, text) for heading, texts in groups for text in texts]
    if not items:
        items = [(None, f"Snapshot {name}.")]
    shown = None
    for heading, text in items:
        if heading and heading != shown:
            out.append(f"  [ {heading} ]")
            shown = heading
        out += textwrap.wrap(text, width=78, initial_indent="  * ", subsequent_indent="    ",
                             break_on_hyphens=False, break_long_words=False)
    out += ["", f" -- {maintainer}  {date}", ""]
    sys.stdout.write("\n".join(out) + "\n")


released = [section for section in sections if section[1]]
snapshot = "-snapshot." in version
if snapshot:
    unreleased = next((groups for name, _, groups in sections if name == "Unreleased"), [])
    write_entry(version, top_date, unreleased)
elif not any(name == version for name, _, _ in released):
    sys.exit(f"debian_changelog.py: {changelog} has no dated section for {version}")
first = True
for name, day, groups in released:
    if not snapshot and first and name != version:
        continue  # sections of versions after this one
    first = False
    write_entry(name, debian_date(day), groups)
