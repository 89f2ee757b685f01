#!/usr/bin/env python3
"""windigest.exe under Wine on a sparse file just over 2 GiB, whose size the
signed 32-bit ftell cannot give: refused without a size override, hashed in
full with an override equal to its size, to the digest that md5sum gives.

    big_file_test.py --exe windigest.exe --prefix WINEPREFIX --work DIR
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

from tests.harness import expected as e
from tests.harness import wine_env
from tests.harness.support import report

# Past 2^31 by an odd amount, with bytes written at the start, across the 2 GiB
# edge and at the end, so that a read that skips or repeats any of them, or
# stops at 2 GiB, gives another digest.
SIZE = (1 << 31) + 12345
MARKS = [(0, b"head"), ((1 << 31) - 2, b"edge"), (SIZE - 4, b"tail")]
NAME = "big.bin"

# What a refused measurement prints, whatever the size was.
REFUSED = e.measured(0, "win")
PROGRESS = re.compile(rb"^\d+ s , \d+ %$")
PERFORMANCE = re.compile(rb"^(\d+ s <===> \d+ KiB/s !!!|Less than 1\.5 s <===> \?\?\?)")


def make_sparse(path):
    with open(path, "wb") as f:
        for offset, data in MARKS:
            f.seek(offset)
            f.write(data)
        f.truncate(SIZE)


def grouped_digest(path):
    run = subprocess.run(["md5sum", path], stdout=subprocess.PIPE, check=True)
    digits = run.stdout.split()[0].decode().upper()
    return "'".join(digits[i:i + 4] for i in range(0, 32, 4)).encode()


def check_refused(exe, prefix, directory):
    run = wine_env.run(prefix, exe, [NAME], directory)
    want = e.BANNER + REFUSED
    return [] if run.stdout == want else ["printed %r, expected %r" % (run.stdout, want)]


def check_hashed(exe, prefix, directory, digest):
    run = wine_env.run(prefix, exe, [NAME, "#%d" % SIZE], directory, timeout=400)
    name = NAME.upper().encode()
    head = e.BANNER + e.override(SIZE)
    result = name + b" " + e.size_text(SIZE) + e.CRLF + digest + e.CRLF
    problems = []
    out = run.stdout
    if not out.startswith(head):
        return ["does not start with the banner and the override block:\n    %r" % out[:600]]
    body = out[len(head):]
    at = body.find(result)
    if at < 0:
        return ["no result text %r in\n    %r" % (result, body)]
    progress = body[:at].split(e.CRLF)
    # Progress lines, then the empty line that ends the pass; no size warning.
    # A pass too quick for a progress line (the file in the page cache) has none.
    if body[:at] and (progress[-1] != b"" or progress[-2] != b""
                      or not all(PROGRESS.match(l) for l in progress[:-2])):
        problems.append("before the result: %r" % body[:at])
    tail = body[at + len(result):].split(e.CRLF)
    if len(tail) != 5 or tail[0] != b"" or tail[1] != b"Time <===> Performance" \
            or not PERFORMANCE.match(tail[2]) or tail[3:] != [b"", b""]:
        problems.append("after the result: %r" % body[at + len(result):])
    if run.returncode != 0:
        problems.append("exit status %d" % run.returncode)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True, help="a directory on a file system with sparse files")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    with tempfile.TemporaryDirectory(prefix="big-file-", dir=args.work) as directory:
        path = os.path.join(directory, NAME)
        make_sparse(path)
        digest = grouped_digest(path)
        failed = 0
        for what, problems in (("refused without an override", check_refused(exe, args.prefix, directory)),
                               ("hashed with an override of its size",
                                check_hashed(exe, args.prefix, directory, digest))):
            failed += report(what, problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
