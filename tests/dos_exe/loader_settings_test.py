#!/usr/bin/env python3
"""tools/dos/loader_settings.py on a real image: settings written are read
back, nothing else in the image changes, values that do not fit are refused
with the image left alone, and images without the loader's block are refused.

    loader_settings_test.py --exe dosdigest.exe
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TOOL = ["-m", "tools.dos.loader_settings"]  # run from the project root, as the tests are
from tools.dos import loader_info
from tools.dos import loader_settings as ls

# (what, stack, transfer, host, accepted)
WRITES = [
    ("usual settings", 1 << 20, 16384, "HDPMI32.EXE", True),
    ("larger stack, largest transfer buffer", 8 << 20, 0xFFFF, "CWSDPMI.EXE", True),
    ("host name of 15 bytes", 1 << 20, 16384, "ABCDEFGHIJK.EXE", True),
    ("host name of 16 bytes: no room for its end", 1 << 20, 16384, "ABCDEFGHIJKL.EXE", False),
    ("empty host name", 1 << 20, 16384, "", False),
    ("transfer buffer past 16 bits", 1 << 20, 0x10000, "HDPMI32.EXE", False),
    ("no transfer buffer", 1 << 20, 0, "HDPMI32.EXE", False),
    ("no stack", 0, 16384, "HDPMI32.EXE", False),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        image = f.read()
    problems = []
    at = ls.find_block(image)

    for what, stack, transfer, host, accepted in WRITES:
        try:
            written = ls.write_settings(image, stack, transfer, host)
        except ls.FormError:
            if accepted:
                problems.append("%s: refused" % what)
            continue
        if not accepted:
            problems.append("%s: accepted" % what)
            continue
        got = ls.read_settings(written)
        if (got["stack"], got["transfer"], got["host"]) != (stack, transfer, host):
            problems.append("%s: read back %r" % (what, got))
        changed = [i for i in range(len(image)) if image[i] != written[i]]
        if changed and (changed[0] < at + ls.STACK_AT or changed[-1] >= at + ls.HOST_AT + ls.HOST_ROOM):
            problems.append("%s: bytes outside the settings changed (%#x..%#x)" % (what, changed[0], changed[-1]))

    def with_block_size(size):
        return image[:at + ls.SIZE_AT] + size.to_bytes(4, "little") + image[at + ls.SIZE_AT + 4:]

    # A block shorter than the fields that the tool writes, by the table's own
    # count of them (not the tool's).
    not_images = [
        ("no MZ header", b"PK" + image[2:]),
        ("no information block", image.replace(b"dosdigest loader", b"dosdigest loadeX")),
        ("block size too small", with_block_size(0x10)),
        ("block size 4 bytes short of its fields", with_block_size(loader_info.BYTES - 4)),
        ("block size 1 byte short of its fields", with_block_size(loader_info.BYTES - 1)),
        ("too short to be an image", image[:0x20]),
    ]
    for what, data in not_images:
        try:
            ls.read_settings(data)
            problems.append("%s: read as an image" % what)
        except ls.FormError:
            pass

    # The command line: a refused value leaves the file as it was and fails.
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "copy.exe")
        shutil.copyfile(args.exe, copy)
        run = subprocess.run([sys.executable, *TOOL, copy, "--stack", "0x200000", "--transfer", "8192",
                              "--host", "HOST.EXE"], capture_output=True)
        with open(copy, "rb") as f:
            got = ls.read_settings(f.read())
        if run.returncode != 0 or (got["stack"], got["transfer"], got["host"]) != (0x200000, 8192, "HOST.EXE"):
            problems.append("command line write: rc %d, %r" % (run.returncode, got))
        shutil.copyfile(args.exe, copy)
        run = subprocess.run([sys.executable, *TOOL, copy, "--stack", "0x200000", "--transfer", "70000",
                              "--host", "HOST.EXE"], capture_output=True)
        with open(copy, "rb") as f:
            unchanged = f.read() == image
        if run.returncode == 0 or not unchanged:
            problems.append("command line refusal: rc %d, file unchanged %s" % (run.returncode, unchanged))

    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   loader settings tool")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
