#!/usr/bin/env python3
"""windigest.exe under Wine on real files: wildcard arguments expanded by
msvcrt's __getmainargs, and the search for a result-file name among files and
directories as Windows resolves their names.

    wine_runs_test.py --exe windigest.exe --prefix WINEPREFIX

Each row runs in a fresh directory. Names ending in "/" are directories. The
expected output is built from the end-to-end table's helpers; every file that
is there before the run must be there, unchanged, afterwards.
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
import expected as e  # noqa: E402
import wine_env  # noqa: E402
from support import files_of, folder_problems, hashed, lay_out, report  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "faults"))
from mounts import Skip, full_tmpfs  # noqa: E402

ABC = b"abc"


def hashes(name, data):
    return hashed(name, data, "win")


def saved_as(*line):
    return hashes(b"ABC.TXT", ABC) + e.writing(*line)


# name, files before (name -> bytes, "x/" -> directory), arguments, expected
# output, files after (name -> bytes, or None for absent).
ROWS = [
    # Wildcards: msvcrt expands them before the driver counts its arguments.
    ("four-matches-are-too-many",
     {"a1.bin": b"1", "a2.bin": b"2", "a3.bin": b"3", "a4.bin": b"4"}, ["*.BIN"],
     e.BANNER + e.fatal_arguments(b"Too many"), {}),
    ("one-match-is-hashed", {"xone.dat": b"12345", "abc.txt": ABC}, ["x*.dat"],
     hashes(b"XONE.DAT", b"12345"), {}),
    ("question-mark-is-one-character", {"a1.bin": b"1", "a10.bin": b"10"}, ["a?.bin"],
     hashes(b"A1.BIN", b"1"), {}),
    ("pattern-in-a-directory", {"sub/": None, "sub/q.bin": b"q"}, ["sub\\*.bin"],
     hashes(b"SUB\\Q.BIN", b"q"), {}),
    ("no-match-stays-a-pattern", {"abc.txt": ABC}, ["nomatch*.bin"],
     e.BANNER + e.open_failure(b"NOMATCH*.BIN"), {}),
    ("matched-output-name-is-advanced", {"abc.txt": ABC, "r1.txt": b"r"}, ["abc.txt", "r*.txt"],
     saved_as(b"R1.TXT", b"R2.TXT"), {"R2.TXT": e.result_text(b"ABC.TXT", ABC)}),

    # Result names on real files: a name is taken when anything already has it.
    ("directory-has-the-name", {"abc.txt": ABC, "out.txt/": None}, ["abc.txt", "out.txt"],
     saved_as(b"OUT.TXT", b"OUU.TXT"), {"OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("taken-in-a-directory", {"abc.txt": ABC, "sub/": None, "sub/out.txt": b"keep"},
     ["abc.txt", "sub\\out.txt"],
     saved_as(b"SUB\\OUT.TXT", b"SUB\\OUU.TXT"), {"sub/OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("directory-found-without-case", {"abc.txt": ABC, "sub/": None}, ["abc.txt", "SUB\\OUT.TXT"],
     saved_as(b"SUB\\OUT.TXT"), {"sub/OUT.TXT": e.result_text(b"ABC.TXT", ABC)}),
    # Windows drops a trailing dot: OUT.TXT. is the existing OUT.TXT.
    ("trailing-dot-names-the-same-file", {"abc.txt": ABC, "out.txt": b"keep"}, ["abc.txt", "out.txt."],
     saved_as(b"OUT.TXT.", b"OUU.TXT."), {"OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("wildcard-in-a-new-name", {"abc.txt": ABC}, ["abc.txt", "r*.txt"],
     saved_as(b"R*.TXT", None, e.FAILURE), {}),
    ("character-windows-refuses", {"abc.txt": ABC}, ["abc.txt", "a|b.txt"],
     saved_as(b"A|B.TXT", None, e.FAILURE), {}),
    ("missing-drive", {"abc.txt": ABC}, ["abc.txt", "a:b.txt"],
     saved_as(b"A:B.TXT", None, e.FAILURE), {}),

    # Device names as result names. The exclusive create of a device fails
    # with an error other than "exists" (the run ends unsaved), except where
    # the device is there: NUL always, and the serial port when Wine finds
    # one (rows below); then the name is taken and the next one used.
    ("console-as-result-name", {"abc.txt": ABC}, ["abc.txt", "con"],
     saved_as(b"CON", None, e.FAILURE), {}),
    ("console-input-as-result-name", {"abc.txt": ABC}, ["abc.txt", "conin$"],
     saved_as(b"CONIN$", None, e.FAILURE), {}),
    ("printer-as-result-name", {"abc.txt": ABC}, ["abc.txt", "prn"],
     saved_as(b"PRN", None, e.FAILURE), {}),
    ("null-device-is-taken", {"abc.txt": ABC}, ["abc.txt", "nul"],
     saved_as(b"NUL", b"NUM"), {"NUM": e.result_text(b"ABC.TXT", ABC)}),
    ("null-device-with-an-extension-is-taken", {"abc.txt": ABC}, ["abc.txt", "nul.txt"],
     saved_as(b"NUL.TXT", b"NUM.TXT"), {"NUM.TXT": e.result_text(b"ABC.TXT", ABC)}),
]

# Wine's COM1 (and AUX, its other name) is the host's first serial port, LPT1
# its first printer port: taken when the host has the device, else refused.
# COM2 stands for /dev/ttyS1.
SERIAL = os.path.exists("/dev/ttyS0")
PRINTER = os.path.exists("/dev/lp0")
ROWS += [
    ("first-serial-port-as-result-name", {"abc.txt": ABC}, ["abc.txt", "com1"],
     saved_as(b"COM1", b"COM2", e.FAILURE) if SERIAL and not os.path.exists("/dev/ttyS1")
     else saved_as(b"COM1", None, e.FAILURE) if not SERIAL else None, {}),
    ("aux-as-result-name", {"abc.txt": ABC}, ["abc.txt", "aux"],
     saved_as(b"AUX", b"AUY") if SERIAL else saved_as(b"AUX", None, e.FAILURE),
     {"AUY": e.result_text(b"ABC.TXT", ABC)} if SERIAL else {}),
    ("printer-port-as-result-name", {"abc.txt": ABC}, ["abc.txt", "lpt1"],
     saved_as(b"LPT1", None, e.FAILURE) if not PRINTER else None, {}),
]


def problems_of(row, exe, prefix):
    name, files, args, want, after = row
    with tempfile.TemporaryDirectory(prefix="wine-runs-") as directory:
        lay_out(directory, files)
        before = files_of(directory, directories=True)
        run = wine_env.run(prefix, exe, args, directory)
        problems = []
        if run.stdout != want:
            problems.append("printed\n      %r\n    expected\n      %r" % (run.stdout, want))
        if run.returncode != 0:
            problems.append("exit status %d" % run.returncode)
        # Wine creates new names as given (upper case) inside existing directories.
        problems += folder_problems(before, files_of(directory, directories=True), after, same_case=True)
        return problems


def full_disk_problems(exe, prefix):
    """A result file on a full file system of its own, twice: Wine's msvcrt
    reports the close of a buffered stream as done although its write failed,
    so only the flush before it tells; the file made is deleted, and the next
    run tries the same name again."""
    with tempfile.TemporaryDirectory(prefix="wine-full-") as directory:
        lay_out(directory, {"abc.txt": ABC})
        teardown = full_tmpfs("full")(directory)
        try:
            before = files_of(directory)
            problems = []
            for attempt in ("first", "second"):
                run = wine_env.run(prefix, exe, ["abc.txt", "full\\out.txt"], directory)
                want = saved_as(b"FULL\\OUT.TXT", None, e.FAILURE)
                if run.stdout != want:
                    problems.append("%s run printed\n      %r\n    expected\n      %r" % (attempt, run.stdout, want))
                if run.returncode != 0:
                    problems.append("%s run: exit status %d" % (attempt, run.returncode))
                now = files_of(directory)
                if now != before:
                    problems.append("%s run changed the folder: %s" % (
                        attempt, sorted(set(now) ^ set(before)) or "a file's bytes"))
            return problems
        finally:
            teardown()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    failed = 0
    for row in ROWS:
        if row[3] is None:
            print("skip %s: this host's devices give a row not written here" % row[0])
            continue
        failed += report(row[0], problems_of(row, os.path.abspath(args.exe), args.prefix))
    try:
        failed += report("result-on-a-full-disk-twice", full_disk_problems(os.path.abspath(args.exe), args.prefix))
    except Skip as reason:
        print("skip result-on-a-full-disk-twice: %s" % reason)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
