#!/usr/bin/env python3
"""dosdigest.exe in DOSBox saving its result on a full disk: C:'s folder
FULL is a small tmpfs of this machine filled to the last byte (root only;
otherwise the check says it was skipped). Two runs save to FULL\\OUT.TXT:
each must fail, leave no file behind, and the second must try the same name,
not an advanced one.

Before it, result names as DOSBox takes them (docs/faults.md, the manual's
limits): a name that is a directory fails the save; a name with a control
byte fails it when it reaches the program (from a response file), while a
command line loses its control bytes in DOSBox's shell; a command tail
past 126 characters is cut to 126 without a word, the last name with it.
And the break key: our BREAKPL.COM (tests/freedos/breakpl.asm) presses
Ctrl+C and Ctrl+Break itself and asks DOS, which in DOSBox never calls its
interrupt 23h (on FreeDOS it does: tests/freedos/break_freedos.py), so no
key stops a DOS program there, as the manual says.

    python3 -m tests.dos_exe.full_disk_dosbox --exe dosdigest.exe
"""
import argparse
import os
import subprocess
import sys
import tempfile

from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness.mounts import Skip, full_tmpfs
from tests.harness.support import files_of, hashed, report, skip

HERE = os.path.dirname(os.path.abspath(__file__))

ABC = b"abc"


# Rows on plain C: (row, the batch line's arguments, files before, the run's
# output after the banner, files that must be there afterwards beside them).
LONG_OVERRIDE = b"#3" + b"'" * 104  # 106 characters: a tail of 127
NAME_ROWS = [
    ("result-name-is-a-directory", b"ABC.TXT OUTDIR", {"ABC.TXT": ABC, "OUTDIR/": None},
     lambda: hashed(b"ABC.TXT", ABC, "dos") + e.writing(b"OUTDIR", None, e.FAILURE), {}),
    ("output-name-with-control-bytes", b"@NAMES.RSP", {"ABC.TXT": ABC, "NAMES.RSP": b"ABC.TXT O\x02UT.TXT"},
     lambda: hashed(b"ABC.TXT", ABC, "dos") + e.writing(b"O\x02UT.TXT", None, e.FAILURE), {}),
    ("control-bytes-dropped-from-the-line", b"ABC.TXT O\x02UT.TXT", {"ABC.TXT": ABC},
     lambda: hashed(b"ABC.TXT", ABC, "dos") + e.writing(b"OUT.TXT"), {"OUT.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("line-past-126-characters-cut", b"ABC.TXT " + LONG_OVERRIDE + b" RESULT1.TXT", {"ABC.TXT": ABC},
     lambda: hashed(b"ABC.TXT", ABC, "dos", size_override=3) + e.writing(b"RESULT1.TX"),
     {"RESULT1.TX": e.result_text(b"ABC.TXT", ABC)}),
]


BREAK_PROBE = os.path.join(HERE, "..", "freedos", "breakpl.asm")
BREAK_KEYS = ["C", "B"]  # BREAKPL.COM's Ctrl+C and Ctrl+Break


def name_checks(exe, host):
    with tempfile.TemporaryDirectory(prefix="dosbox-names-") as work:
        probe = os.path.join(work, "BREAKPL.COM")
        subprocess.run(["nasm", "-f", "bin", "-o", probe, BREAK_PROBE], check=True, timeout=60)
        session = box.Session(exe, beside={"HDPMI32.EXE": host, "BREAKPL.COM": probe}, directories=True)
        runs = [box.Run([key.encode()], program=b"\\BREAKPL.COM", cwd=b"\\") for key in BREAK_KEYS]
        runs += [box.Run(args.split(b" "), files) for _, args, files, _, _ in NAME_ROWS]
        outcome = session.run(runs)
    checks = []
    for (row, _, _, want, made), result in zip(NAME_ROWS, outcome.results[len(BREAK_KEYS):]):
        problems = [outcome.problem] if outcome.problem else []
        if not e.timed_match(want(), result.output or b""):
            problems.append("printed %r, expected %r" % (result.output, want()))
        expected = dict(result.before, **made)
        if result.after != expected:
            problems.append("files after: %s, expected %s" % (sorted(result.after), sorted(expected)))
        checks.append((row, problems))
    for key, result in zip(BREAK_KEYS, outcome.results):
        checks.append(("break-key-%s-not-passed-to-dos" % {"C": "ctrl-c", "B": "ctrl-break"}[key],
                       [] if result.output == b"STILL RUNNING\r\n" else ["BREAKPL.COM printed %r" % result.output]))
    return checks, outcome.console


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("a result on a full disk in DOSBox")
    checks, said = name_checks(args.exe, host)
    failed = sum(report(row, problems) for row, problems in checks)
    if failed:
        print("DOSBox said:\n" + said)
    want = (e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)
            + e.writing(b"FULL\\OUT.TXT", None, e.FAILURE))
    with tempfile.TemporaryDirectory(prefix="dosbox-full-") as work:
        drive = os.path.join(work, "c")
        os.makedirs(drive)
        try:
            teardown = full_tmpfs("FULL")(drive)
        except Skip as reason:
            if failed:
                return 1
            skip("a result on a full disk in DOSBox", str(reason))
        try:
            before = files_of(os.path.join(drive, "FULL"))
            session = box.Session(args.exe, beside={"HDPMI32.EXE": host, "ABC.TXT": ABC}, work=work)
            outcome = session.run([box.Run([b"ABC.TXT", b"FULL\\OUT.TXT"], program=box.PROGRAM.encode(), cwd=b"\\")
                                   for _ in (1, 2)])
            said = outcome.console
            problems = [outcome.problem] if outcome.problem else []
            for n, result in zip((1, 2), outcome.results):
                printed = result.output
                if not e.timed_match(want, printed or b""):
                    problems.append("run %d printed %r, expected %r" % (n, printed, want))
            after = files_of(os.path.join(drive, "FULL"))
            if after != before:
                problems.append("FULL holds %s after the failed saves, %s before" % (sorted(after), sorted(before)))
        finally:
            teardown()
    if report("result-on-a-full-disk-twice", problems):
        failed += 1
        print("DOSBox said:\n" + said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
