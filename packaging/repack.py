#!/usr/bin/env python3
"""Writes an archive again so that its bytes depend on nothing but its files' names, contents and
executable bits: the entries in name order, each dated SOURCE_DATE_EPOCH and owned by root, folders
and executables 755, other files 644, and a gzip header with neither name nor time.

    packaging/repack.py IN OUT     (IN and OUT both .tar.gz, or both .zip)
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def read_tar(path):
    """Returns {name: data or None for a folder, executable} for a .tar.gz's folders and files."""
    entries = {}
    with tarfile.open(path, "r:gz") as archive:
        for member in archive.getmembers():
            name = member.name.rstrip("/")
            if member.isdir():
                entries[name] = (None, True)
            elif member.isfile():
                entries[name] = (archive.extractfile(member).read(), bool(member.mode & 0o111))
            else:
                sys.exit(f"repack.py: {path}: {name} is neither a file nor a folder")
    return entries


def read_zip(path):
    """The same for a .zip; executable when the entry's Unix mode says so."""
    entries = {}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            name = info.filename.rstrip("/")
            if info.is_dir():
                entries[name] = (None, True)
            else:
                entries[name] = (archive.read(info), bool((info.external_attr >> 16) & 0o111))
    return entries


def with_folders(entries):
    """Adds the folders that hold each entry, as not every archiver lists them."""
    for name in list(entries):
        parts = name.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            entries.setdefault("/".join(parts[:i]), (None, True))
    return entries


def write_tar(path, entries, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name in sorted(entries):
            data, executable = entries[name]
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if data is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                archive.addfile(info)
            else:
                info.mode = 0o755 if executable else 0o644
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    with open(path, "wb") as file, gzip.GzipFile(filename="", mode="wb", fileobj=file, compresslevel=9, mtime=0) as out:
        out.write(buffer.getvalue())


def write_zip(path, entries, epoch):
    # Zip times are local times without a zone: written as UTC, as TZ=UTC unzips them.
    stamp = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name in sorted(entries):
            data, executable = entries[name]
            info = zipfile.ZipInfo(name + "/" if data is None else name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = (0o100755 if executable else 0o100644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1:]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    if source.endswith(".tar.gz") and target.endswith(".tar.gz"):
        write_tar(target, with_folders(read_tar(source)), epoch)
    elif source.endswith(".zip") and target.endswith(".zip"):
        write_zip(target, with_folders(read_zip(source)), epoch)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
