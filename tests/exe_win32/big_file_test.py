#!/usr/bin/env python3
"""windigest.exe under Wine on a sparse file just over 2 GiB, whose size the
signed 32-bit ftell cannot give: refused without a size override, hashed in
full with an override equal to its size, to the digest that md5sum gives.
Sparse files of 4 GiB + 1 byte and 5 GiB + 5 bytes, whose positions Wine's
ftell gives modulo 2^32 (1 and 1'073'741'829), are refused the same way;
with --dll, all three also with our MSVCRT.DLL for DOS beside the program.

    big_file_test.py --exe windigest.exe --prefix WINEPREFIX --work DIR [--dll msvcrt.dll]
"""
import argparse
import os
import shutil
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
# Past 4 GiB: the low 32 bits of their sizes make sizes that could be hashed.
PAST_4GIB = {"b4g1.bin": (1 << 32) + 1, "b5g5.bin": 5 * (1 << 30) + 5}

# What a refused measurement prints, whatever the size was.
REFUSED = e.measured(0, "win")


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


def check_refused(exe, prefix, directory, name=NAME, own_msvcrt=False):
    run = wine_env.run(prefix, exe, [name], directory, own_msvcrt=own_msvcrt)
    want = e.BANNER + REFUSED
    problems = [] if run.stdout == want else ["printed %r, expected %r" % (run.stdout, want)]
    if run.returncode != 0:
        problems.append("exit status %d" % run.returncode)
    return problems


def check_hashed(exe, prefix, directory, digest):
    run = wine_env.run(prefix, exe, [NAME, "#%d" % SIZE], directory, timeout=400)
    name = NAME.upper().encode()
    head = e.BANNER + e.override(SIZE)
    result = name + b" " + e.size_text(SIZE) + e.CRLF + digest + e.CRLF
    # Progress lines and the time line by the rules of the run's own time:
    # a fast machine hashes 2 GiB before the first progress line is due.
    want = head + result + e.CRLF + e.TOO_SMALL
    problems = [] if e.timed_match(want, run.stdout) else ["printed %r, expected %r by the run's time" % (
        run.stdout, want)]
    if run.returncode != 0:
        problems.append("exit status %d" % run.returncode)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True, help="a directory on a file system with sparse files")
    parser.add_argument("--dll", help="our MSVCRT.DLL for DOS, to run beside a copy of the program as well")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    with tempfile.TemporaryDirectory(prefix="big-file-", dir=args.work) as directory:
        path = os.path.join(directory, NAME)
        make_sparse(path)
        digest = grouped_digest(path)
        for name, size in PAST_4GIB.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.truncate(size)
        rows = [("refused without an override", check_refused(exe, args.prefix, directory)),
                ("hashed with an override of its size", check_hashed(exe, args.prefix, directory, digest))]
        rows += [("%s (%d bytes) refused without an override" % (name, size),
                  check_refused(exe, args.prefix, directory, name)) for name, size in PAST_4GIB.items()]
        if args.dll:
            # The program and our DLL in a folder of their own, the files beside it.
            ours = os.path.join(directory, "ours")
            os.mkdir(ours)
            shutil.copyfile(exe, os.path.join(ours, "windigest.exe"))
            shutil.copyfile(args.dll, os.path.join(ours, "msvcrt.dll"))
            rows += [("%s refused without an override, with our MSVCRT.DLL" % name,
                      check_refused(os.path.join(ours, "windigest.exe"), args.prefix, directory, name, True))
                     for name in [NAME] + list(PAST_4GIB)]
        failed = sum(report(what, problems) for what, problems in rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
