"""Packs the portable zip of the Windows program so that the same files always give the same
bytes: entries in sorted order under one folder, each with the same time stamp and no
owner, permissions or other data of the machine that built it.

    windows-zip.py OUTPUT.zip FOLDER CHANGELOG FILE...

FOLDER is the folder the zip unpacks to. Every entry is dated SOURCE_DATE_EPOCH where the
build is given one, else at the release of the version in CHANGELOG (a Debian change log,
its first entry's date; "-" for none), else at the start of 1980, where zip files begin.
"""

import email.utils
import os
import sys
import time
import zipfile

# MS-DOS attributes, in the low byte of an entry's external attributes.
DIRECTORY = 0x10
ARCHIVE = 0x20


def release_time(changelog):
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if changelog != "-":
        with open(changelog, encoding="utf-8") as f:
            for line in f:
                if line.startswith(" -- ") and "  " in line[4:]:
                    date = line[4:].split("  ", 1)[1].strip()
                    return int(email.utils.parsedate_to_datetime(date).timestamp())
    return 0


def entry(name, epoch, attributes):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(max(epoch, 315532800))[:6])
    # Made on MS-DOS terms: no Unix permissions or owner carried along.
    info.create_system = 0
    info.external_attr = attributes
    return info


def main(output, folder, changelog, files):
    epoch = release_time(changelog)
    with zipfile.ZipFile(output + ".part", "w") as archive:
        archive.writestr(entry(folder + "/", epoch, DIRECTORY), b"")
        for path in sorted(files, key=os.path.basename):
            info = entry(f"{folder}/{os.path.basename(path)}", epoch, ARCHIVE)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
