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

from tests.harness import expected as e
from tests.harness import wine_env
from tests.harness import wine_session
from tests.harness.support import files_of, folder_problems, lay_out, report

from tests.harness.mounts import Skip, full_tmpfs
from tests.harness.win32_rows import ABC, ROWS, saved_as

def problems_of(row, exe, prefix):
    name, files, args, want, after = row
    outcome = wine_session.Session(prefix, exe).run([wine_session.Run(args, files)])
    done = outcome.results[0]
    problems = [outcome.problem] if outcome.problem else []
    if done.output != want:
        problems.append("printed\n      %r\n    expected\n      %r" % (done.output, want))
    if done.errorlevel != 0:
        problems.append("exit status %s" % done.errorlevel)
    # Wine creates new names as given (upper case) inside existing directories.
    problems += folder_problems(done.before, done.after, after, same_case=True)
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
