#!/usr/bin/env python3
"""Holds our MSVCRT.DLL (src/msvcrt) against Wine's: crt_calls.exe runs its
table of calls twice under Wine, in two directories laid out alike, once with
Wine's own msvcrt.dll and once with ours beside it (loaded first: msvcrt=n),
and every line of results must be the same.

    crt_compare.py --calls crt_calls.exe --dll msvcrt.dll --test-dll msvcrt.dll --prefix WINEPREFIX

A third run takes the test build of ours (tests/msvcrt_dll), whose guards
end a run that writes a block past its end or hands kernel32 a name of
MAX_PATH characters or more; its lines must be Wine's too.

The line that names the answering msvcrt.dll must differ the right way: the
system's in the first run, the one beside the program in the others. Then
crt_calls.exe runs its refusals with ours (calls that Wine's msvcrt.dll
crashes on: NULL, closed and stray streams, NULL names), and their lines must
be REFUSALS.
"""
import argparse
import difflib
import os
import shutil
import sys
import tempfile

from tests.harness import wine_env

from tests.harness.support import report

# 3 GiB and a byte: past what a signed 32-bit offset holds; 5 GiB and 3
# bytes: past what an unsigned one holds. Sparse, so cheap.
BIG = 3 * 1024 ** 3 + 1
HUGE = 5 * 1024 ** 3 + 3

# A bad argument fails with -1 or nothing and errno EINVAL (22), never a crash;
# then the rules where ours and Wine's differ.
REFUSALS = [
    "null stream: fread 0 fwrite 0 fseek -1 ftell -1 setvbuf -1 fflush -1 fclose -1 _fileno -1 errno 22",
    "closed stream: fread 0 fwrite 0 fseek -1 ftell -1 setvbuf -1 fflush -1 fclose -1 _fileno -1 errno 22",
    "stray stream: fread 0 fwrite 0 fseek -1 ftell -1 setvbuf -1 fflush -1 fclose -1 _fileno -1 errno 22",
    "null buffers: fread 0 fwrite 0 fclose 0",
    # What windigest never asks for is refused as a bad argument: fopen but
    # for reading, _open but for reading or an exclusive create (write only,
    # read and write, a create that may open a file, truncate, append),
    # _fdopen for appending or updating, a buffer of the caller's.
    "fopen data.bin in modes wb: gives none errno 22 w: gives none errno 22 ab: gives none errno 22"
    " a: gives none errno 22 r+b: gives none errno 22 w+b: gives none errno 22 a+: gives none errno 22"
    " rb+: gives none errno 22",
    "_open data.bin with flags 1: -1 errno 22 2: -1 errno 22 257: -1 errno 22 513: -1 errno 22 9: -1 errno 22"
    " 1280: -1 errno 22 1289: -1 errno 22",
    "_fdopen of a file number in modes ab: gives none errno 22 r+b: gives none errno 22 w+b: gives none errno 22;"
    " rb: setvbuf with a buffer of the caller's -1 errno 22 fread 4 fclose 0",
    "null names: fopen gives none fopen data.bin null mode gives none _open -1 errno 22",
    "vector [crt_calls vector Z:x*.bin]",
    "    argc 3 [vector] [Z:x.bin] (null-ended)",
    "    exit 0",
    "vector [crt_calls vector Z:sub\\x5Cq*]",
    "    argc 3 [vector] [Z:sub\\x5Cq.bin] (null-ended)",
    "    exit 0",
    "__getmainargs with null pointers -1 again with its own 0 argc 2",
]


def lay_out(directory):
    files = {
        "data.bin": bytes(i * 7 % 251 for i in range(10000)),
        "empty.bin": b"",
        "exist.txt": b"keep",
        "abc.txt": b"abc",
        "abd.txt": b"abd",
        "x.bin": b"x",
        "sub/q.bin": b"q",
        "sub/r.bin": b"r",
    }
    for name, data in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for name, size in (("big.bin", BIG), ("huge.bin", HUGE)):
        with open(os.path.join(directory, name), "wb") as f:
            f.truncate(size)


def run(calls, prefix, directory, dll, what="table", lay=True):
    if lay:
        lay_out(directory)
        shutil.copyfile(calls, os.path.join(directory, "crt_calls.exe"))
        if dll:
            shutil.copyfile(dll, os.path.join(directory, "msvcrt.dll"))
    result = wine_env.run(prefix, os.path.join(directory, "crt_calls.exe"), [what], directory, timeout=120,
                          own_msvcrt=bool(dll))
    return result.returncode, result.stdout.decode("latin-1").splitlines()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--test-dll", required=True, help="the test build of ours, with its guards")
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="crt-") as work:
        runs = {}
        for which, dll in (("wine", None), ("ours", os.path.abspath(args.dll)),
                           ("guarded", os.path.abspath(args.test_dll))):
            directory = os.path.join(work, which)
            os.mkdir(directory)
            runs[which] = run(os.path.abspath(args.calls), args.prefix, directory, dll)
        refusals = run(None, args.prefix, os.path.join(work, "ours"), os.path.abspath(args.dll), "refusals",
                       lay=False)

    problems = []
    lines = {}
    for which, (code, output) in runs.items():
        if code != 0:
            problems.append("the %s run ended with %d" % (which, code))
        if not output or not output[0].startswith("msvcrt.dll from "):
            problems.append("the %s run did not say which msvcrt.dll answered" % which)
            lines[which] = output
            continue
        origin = output[0].lower()
        if which == "wine" and "system32" not in origin:
            problems.append("the first run was answered by %s, not the system's" % output[0])
        if which != "wine" and "\\x5c%s\\x5cmsvcrt.dll" % which not in origin:
            problems.append("the %s run was answered by %s, not ours" % (which, output[0]))
        lines[which] = output[1:]
    for which in ("ours", "guarded"):
        if lines.get("wine") != lines.get(which):
            problems.append("the results differ:\n  " + "\n  ".join(
                difflib.unified_diff(lines.get("wine", []), lines.get(which, []), "Wine's msvcrt.dll",
                                     which, lineterm="")))
    refusal_problems = []
    if refusals != (0, REFUSALS):
        refusal_problems.append("the refusals with ours ended with %d and said:\n  %s\nexpected:\n  %s"
                        % (refusals[0], "\n  ".join(refusals[1]), "\n  ".join(REFUSALS)))
    rows = sum(1 for line in lines.get("wine", []) if not line.startswith(" "))
    failed = report("%d rows of calls, the same with Wine's msvcrt.dll, with ours and with its test build" % rows,
                    problems)
    if not failed:
        for line in lines["wine"]:
            print("     " + line)
    failed += report("%d rows of refusals with ours, as expected" % len(REFUSALS), refusal_problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
