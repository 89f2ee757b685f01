#!/usr/bin/env python3
"""windigest.exe on DOS under HX (DOSBox), in one session: the end-to-end
table (tests/e2e/cases.py) and the rows on real files that the Wine check
runs (tests/exe-win32/wine_runs_test.py: wildcards expanded by our msvcrt.dll
through HX's FindFirstFileA, the search for a free result-file name among
files and directories). Each row in its own directory, its output redirected
to a file; every byte of it and of the files left behind must match.

    hx_e2e.py --exe windigest.exe --dll msvcrt.dll     (HX from ../shared/dos/hx)

Rows that DOS cannot express (names that are not 8.3, a command line longer
than the command tail, bytes the DOS shell takes for itself, Windows' own
reading of names) are listed as skipped, with the reason.
"""
import argparse
import difflib
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "dos-exe"))
import hx_session as hx  # noqa: E402
import cases  # noqa: E402
import e2e_dosbox  # noqa: E402
import wine_runs_test  # noqa: E402
from run_cases import show  # noqa: E402

# Rows of the Wine check that hold on Windows only, and why.
NOT_ON_DOS = {
    # DOSBox's DOS creates a file called R*.TXT (docs/faults.md).
    "wildcard-in-a-new-name": "DOSBox creates a name with a wildcard in it",
    # DOSBox's DOS keeps the dot: OUT.TXT. is no existing name there.
    "trailing-dot-names-the-same-file": "DOSBox does not drop a trailing dot from a name",
}


def row_of_case(case):
    """An end-to-end row in the form of the real-file rows."""
    return (case.name, dict(case.files), list(case.args), case.stdout("win"), dict(case.after))


def why_not(row):
    name, files, args, _, _ = row
    if name in NOT_ON_DOS:
        return NOT_ON_DOS[name]
    tags = frozenset()
    for case in cases.CASES:
        if case.name == name:
            tags = case.tags
    probe = cases.Case(name, args, lambda f: b"", files={n.rstrip("/"): b"" for n in files}, tags=tags)
    return e2e_dosbox.why_not_dos(probe)


def after_problems(row, before, now):
    """The files after the run: each listed one as given (None: absent), every
    other one as it was, nothing new."""
    _, _, _, _, after = row
    problems = []
    folded = {path.lower(): path for path in now}
    for path, data in after.items():
        got_path = folded.get(path.lower())
        got = now.get(got_path) if got_path is not None else None
        if data is None:
            if got_path is not None:
                problems.append("%s should not exist" % path)
        elif got != data:
            problems.append("%s holds %r, expected %r" % (path, got, data))
    listed = {path.lower() for path in after}
    for path, data in before.items():
        if path.lower() not in listed and now.get(path, b"gone") != data:
            problems.append("%s was changed or removed" % path)
    for path in set(now) - set(before):
        if path.lower() not in listed:
            problems.append("unexpected new %s" % path)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe under HX in DOSBox")

    rows = []
    real_file_rows = [(n, f, [os.fsencode(a) for a in a_], w, af) for n, f, a_, w, af in wine_runs_test.ROWS]
    for row in [row_of_case(c) for c in cases.CASES] + real_file_rows:
        if args.only and row[0] not in args.only:
            continue
        reason = why_not(row)
        if reason:
            print("skip %s: %s" % (row[0], reason))
        else:
            rows.append(row)

    with tempfile.TemporaryDirectory(prefix="hx-e2e-") as work:
        drive = os.path.join(work, "c")
        hx.lay_out(drive, hx_dir, args.exe, args.dll)
        for sub in ("T", "O"):
            os.makedirs(os.path.join(drive, sub))
        commands = hx.start_lines()
        befores = []
        for index, row in enumerate(rows):
            directory = os.path.join(drive, "T", "C%03d" % index)
            os.mkdir(directory)
            wine_runs_test.lay_out(directory, row[1])
            befores.append(wine_runs_test.files_of(directory))
            line = b"\\WINDIGST.EXE " + b" ".join(e2e_dosbox.dos_argument(a) for a in row[2]) + \
                b" > \\O\\C%03d.OUT" % index
            commands += [b"cd \\T\\C%03d" % index, line,
                         b"if errorlevel 1 goto nonzero%03d" % index, b"goto next%03d" % index,
                         b":nonzero%03d" % index, b"echo nonzero> \\O\\C%03d.RC" % index,
                         b":next%03d" % index, b"cd \\"]
        said = hx.run(work, drive, commands, timeout=280)

        failed = 0
        for index, row in enumerate(rows):
            problems = []
            out_path = os.path.join(drive, "O", "C%03d.OUT" % index)
            printed = hx.box.read(out_path) if os.path.exists(out_path) else None
            if printed is None:
                problems.append("no output file: the row did not run")
            elif printed != row[3]:
                problems.append("standard output differs:\n  " + "\n  ".join(
                    difflib.unified_diff(show(row[3]), show(printed), "expected", "under HX", lineterm="")))
            if os.path.exists(os.path.join(drive, "O", "C%03d.RC" % index)):
                problems.append("return code not 0")
            directory = os.path.join(drive, "T", "C%03d" % index)
            problems += after_problems(row, befores[index], wine_runs_test.files_of(directory))
            print("%s %s" % ("FAIL" if problems else "ok  ", row[0]))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
        if failed:
            print("DOSBox said:\n" + said)
        print("%d of %d rows failed" % (failed, len(rows)) if failed else "all %d rows passed" % len(rows))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
