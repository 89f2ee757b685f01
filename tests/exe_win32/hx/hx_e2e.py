#!/usr/bin/env python3
"""windigest.exe on DOS under HX, in DOSBox or on FreeDOS: the end-to-end
table (tests/harness/cases.py) and the rows on real files that the Wine check
runs (tests/exe_win32/win32_rows.py: wildcards expanded by our msvcrt.dll
through HX's FindFirstFileA, the search for a free result-file name among
files and directories). Each row in its own directory, its output redirected
to a file; every byte of it and of the files left behind must match.

    hx_e2e.py --exe windigest.exe --dll msvcrt.dll [--runner dosbox|freedos] [--only NAME]

In DOSBox the rows run in one session; on FreeDOS (QEMU, JEMMEX) they are
shared out over a few boots side by side.

Rows that DOS cannot express (names that are not 8.3, a command line longer
than the command tail, bytes the DOS shell takes for itself, Windows' own
reading of names) are listed as skipped, with the reason.
"""
import argparse
import difflib
import os
import sys

from tests.harness import hx_session as hx
from tests.harness.support import folder_problems, report
from tests.harness import cases
from tests.harness import expected as e
from tests.harness import dos_rows, win32_rows
from tests.harness.support import show

# Rows that hold on Windows only, and why, by platform (docs/faults.md).
NOT_ON_DOS = {
    "dosbox": {
        # DOSBox's DOS creates a file called R*.TXT.
        "wildcard-in-a-new-name": "DOSBox creates a name with a wildcard in it",
        # DOSBox's DOS keeps the dot: OUT.TXT. is no existing name there.
        "trailing-dot-names-the-same-file": "DOSBox does not drop a trailing dot from a name",
    },
    "freedos": {
        # FreeDOS, under HX as DOSBox, opens and creates no name with a trailing dot.
        "trailing-dot-names-the-same-file": "DOS under HX takes no name with a trailing dot",
        # The runner boots from A:, so A: is there; drive-without-a-disk takes its place.
        "missing-drive": "A: is the boot floppy there",
    },
}

# Device names as result names: DOS has its devices in every folder, and
# opening one for reading (the name search's first step) succeeds, so the
# name counts as taken and the result goes to the next name (docs/faults.md).
# Wine refuses CON, CONIN$ and PRN instead, and takes COM1, AUX and LPT1 as
# the host's ports are there; the Wine rows give way to DOS's own below.
DEVICE_ROWS = ("console-as-result-name", "console-input-as-result-name", "printer-as-result-name",
               "first-serial-port-as-result-name", "aux-as-result-name", "printer-port-as-result-name")
for _runner in NOT_ON_DOS:
    NOT_ON_DOS[_runner].update(dict.fromkeys(DEVICE_ROWS, "DOS opens its devices by name in every folder"))


def device_row(name, argument, saved_name, used):
    """A device name as the result name; the result is saved under used
    (None: under the name itself, a plain file there)."""
    abc = win32_rows.ABC
    return ("dos-" + name, {"abc.txt": abc}, [b"abc.txt", argument], win32_rows.saved_as(saved_name, used),
            {(used or saved_name).decode(): e.result_text(b"ABC.TXT", abc)})


# CONIN$ is no DOS device: HX's kernel32 opens the console for it. DOSBox
# has no COM1 or AUX (the session turns its serial ports off) and one printer
# port, LPT1; FreeDOS has COM1 to COM4 and LPT1 to LPT3.
DOS_DEVICE_ROWS = {
    "dosbox": [
        device_row("con", b"con", b"CON", b"COO"),
        device_row("conin", b"conin$", b"CONIN$", b"CONIO$"),
        device_row("prn", b"prn", b"PRN", b"PRO"),
        device_row("com1", b"com1", b"COM1", None),
        device_row("aux", b"aux", b"AUX", None),
        device_row("lpt1", b"lpt1", b"LPT1", b"LPT2"),
    ],
    "freedos": [
        device_row("con", b"con", b"CON", b"COO"),
        device_row("conin", b"conin$", b"CONIN$", b"CONIO$"),
        device_row("prn", b"prn", b"PRN", b"PRO"),
        device_row("com1", b"com1", b"COM1", b"COM5"),
        device_row("aux", b"aux", b"AUX", b"AUY"),
        device_row("lpt1", b"lpt1", b"LPT1", b"LPT4"),
    ],
}

# Rows of DOS's own: a drive that is there without a disk in it (B:, an empty
# floppy drive on FreeDOS; no drive at all in DOSBox). The save fails, and no
# question "Abort, Retry, Fail?" stops the run.
DOS_ROWS = [
    ("drive-without-a-disk", {"abc.txt": win32_rows.ABC}, [b"abc.txt", b"b:b.txt"],
     win32_rows.saved_as(b"B:B.TXT", None, e.FAILURE), {}),
]


def row_of_case(case):
    """An end-to-end row in the form of the real-file rows."""
    return (case.name, dict(case.files), list(case.args), case.stdout("win"), dict(case.after))


def why_not(row, runner):
    name, files, args, _, _ = row
    if name in NOT_ON_DOS[runner]:
        return NOT_ON_DOS[runner][name]
    tags = frozenset()
    for case in cases.CASES:
        if case.name == name:
            tags = case.tags
    probe = cases.Case(name, args, lambda f: b"", files={n.rstrip("/"): b"" for n in files}, tags=tags)
    reason = dos_rows.why_not_dos(probe)
    tail = len(b" " + b" ".join(dos_rows.dos_argument(a) for a in args))
    if not reason and runner == "freedos" and tail > hx.fd.MAX_TAIL:
        reason = "command tail of %d bytes, longer than FreeCOM passes" % tail
    return reason


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--boots", type=int, default=3, help="FreeDOS boots that share the rows, side by side")
    parser.add_argument("--cpu", help="on FreeDOS, QEMU's CPU model (-cpu 486, pentium)")
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe under HX (%s)" % hx.RUNNERS[args.runner], args.runner)

    rows = []
    real_file_rows = [(n, f, [os.fsencode(a) for a in a_], w, af) for n, f, a_, w, af in win32_rows.ROWS]
    for row in [row_of_case(c) for c in cases.CASES] + real_file_rows + DOS_ROWS + DOS_DEVICE_ROWS[args.runner]:
        if args.only and row[0] not in args.only:
            continue
        reason = why_not(row, args.runner)
        if reason:
            print("skip %s: %s" % (row[0], reason))
        else:
            rows.append(row)

    platform = hx.Platform(args.runner, hx_dir, args.exe, args.dll, cpu=args.cpu)
    dones, problem, said = platform.run([hx.Step(row[2], row[1]) for row in rows], boots=args.boots)
    failed = 0
    for row, done in zip(rows, dones):
        problems = []
        if done.output is None:
            problems.append("no output file: the row did not run")
        elif not e.timed_match(row[3], done.output):
            problems.append("standard output differs:\n  " + "\n  ".join(
                difflib.unified_diff(show(row[3]), show(done.output), "expected", "under HX", lineterm="")))
        if done.errorlevel != 0:
            problems.append("errorlevel %s, expected 0" % done.errorlevel)
        problems += folder_problems(done.before, done.after, row[4])
        failed += report(row[0], problems)
    if args.runner == "freedos":
        print("     (%s)" % "; ".join(l for l in said.splitlines() if l.startswith("a boot of")))
    failed = hx.with_session(platform, failed, problem, said)
    print("%d of %d rows failed" % (failed, len(rows)) if failed else "all %d rows passed" % len(rows))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
