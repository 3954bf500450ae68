#!/usr/bin/env python3
"""Packs one folder into a release archive whose bytes depend only on the
files' names, contents and execute bits.

    pack-archive.py --format tar.gz|zip --changelog packaging/changelog STAGE NAME OUTPUT

STAGE/NAME is the folder packed; the archive holds NAME/ and everything
below it. Entries stand in the order of their names; every time stamp is
SOURCE_DATE_EPOCH when it is set, else the date of the changelog's newest
entry; owners are root; modes are 0755 for folders and executables, 0644
for the rest. The gzip header holds no name and that same time.
"""

import argparse
import email.utils
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def build_epoch(changelog):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(changelog, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith(" -- "):
                return int(email.utils.parsedate_to_datetime(line.split(">", 1)[1].strip()).timestamp())
    sys.exit(f"{changelog}: no dated entry")


def entries(stage, name):
    """(archive name, path, is folder) of NAME and everything in it, in name order."""
    found = [(name, os.path.join(stage, name), True)]
    for folder, folders, files in os.walk(os.path.join(stage, name)):
        for child in folders + files:
            path = os.path.join(folder, child)
            if os.path.islink(path):
                sys.exit(f"{path}: a link has no place in a release archive")
            found.append((os.path.relpath(path, stage).replace(os.sep, "/"), path, os.path.isdir(path)))
    return sorted(found)


def mode_of(path, is_folder):
    return 0o755 if is_folder or os.access(path, os.X_OK) else 0o644


def pack_tar(items, epoch, output):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for member, path, is_folder in items:
            info = tarfile.TarInfo(member + ("/" if is_folder else ""))
            info.mtime = epoch
            info.mode = mode_of(path, is_folder)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if is_folder:
                info.type = tarfile.DIRTYPE
                archive.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as data:
                    archive.addfile(info, data)
    with open(output, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=epoch) as packed:
            packed.write(raw.getvalue())


def pack_zip(items, epoch, output):
    # A zip's time is local time without a zone, from 1980 on: the epoch's
    # date in UTC is written as it is.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for member, path, is_folder in items:
            info = zipfile.ZipInfo(member + ("/" if is_folder else ""), date_time=stamp)
            info.create_system = 3  # Unix, so the modes below count
            info.external_attr = (mode_of(path, is_folder) | (0o040000 if is_folder else 0o100000)) << 16
            if is_folder:
                info.external_attr |= 0x10  # the MS-DOS folder bit
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    archive.writestr(info, data.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=["tar.gz", "zip"], required=True)
    parser.add_argument("--changelog", required=True)
    parser.add_argument("stage")
    parser.add_argument("name")
    parser.add_argument("output")
    args = parser.parse_args()
    items = entries(args.stage, args.name)
    epoch = build_epoch(args.changelog)
    (pack_tar if args.format == "tar.gz" else pack_zip)(items, epoch, args.output)
    print(f"{args.output}: {len(items)} entries")


if __name__ == "__main__":
    main()
