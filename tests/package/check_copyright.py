"""Checks the package's machine-readable copyright file against the sources: it parses in
Debian's format, every licence it names has its text, every file it names exists, and it
grants the licence and notice of LICENSE and the licences the AppStream metainfo declares.
Run with Debian's python3, for which python3-debian is installed.
    check_copyright.py COPYRIGHT SOURCE_DIR"""

import os
import sys
import xml.etree.ElementTree as ET

from debian.copyright import Copyright

# SPDX identifiers as the copyright format names the same licences.
DEBIAN_NAME = {"MIT": "Expat"}
METAINFO = "res/org.torvimo.Torvimo.metainfo.xml"


def fail(message):
    sys.exit(f"FAIL: {message}")


def main(path, source):
    with open(path, encoding="utf-8") as f:
        copyright = Copyright(f, strict=True)
    if not copyright.header.known_format():
        fail(f"unknown format {copyright.header.format}")

    standalone = {p.license.synopsis: p.license.text for p in copyright.all_license_paragraphs()}
    for paragraph in copyright.all_files_paragraphs():
        licence = paragraph.license
        if not licence.text and not standalone.get(licence.synopsis):
            fail(f"no text for the licence {licence.synopsis}")
        for pattern in paragraph.files:
            if not any(c in pattern for c in "*?") and not os.path.isfile(os.path.join(source, pattern)):
                fail(f"the copyright file names {pattern}, which is not in the sources")

    # The licence of the whole work is LICENSE, word for word, with its copyright notice.
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("Permission"))
    work = copyright.find_files_paragraph("app/main.cpp")
    if work is None:
        fail("no paragraph covers the program's sources")
    if (work.license.text or standalone[work.license.synopsis]).splitlines() != lines[start:]:
        fail("the licence text differs from LICENSE")
    if f"Copyright (c) {work.copyright}" not in lines:
        fail(f"LICENSE does not say 'Copyright (c) {work.copyright}'")

    metainfo = ET.parse(os.path.join(source, METAINFO)).getroot()
    project = metainfo.findtext("project_license")
    if DEBIAN_NAME.get(project, project) != work.license.synopsis:
        fail(f"the metainfo says {project}, the copyright file {work.license.synopsis}")
    metadata = metainfo.findtext("metadata_license")
    if copyright.find_files_paragraph(METAINFO).license.synopsis != metadata:
        fail(f"the metainfo's own licence {metadata} is not the one the copyright file gives it")


if __name__ == "__main__":
    main(*sys.argv[1:])
