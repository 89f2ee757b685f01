#!/usr/bin/env python3
"""The end-to-end table (tests/e2e/cases.py) run by dosdigest.exe on FreeDOS in
QEMU, under JEMMEX as a FreeDOS install has it, started as a user starts it:
HDPMI32.EXE beside DOSDIGST.EXE and no host resident, so that the loader
starts the host for every row. Each row runs in its own directory, its
standard output redirected to a file, its errorlevel recorded. Every byte of the output and of the files
left behind must match the table, the errorlevel must be 0, and the output
must also match the native dosdigest's on the same row when that is given.
The rows are shared out over a few boots that run side by side.

    e2e_freedos.py --exe dosdigest.exe [--native .../dosdigest] [--memory jemmex]
                   [--boots 3] [--only NAME]

Rows that DOS cannot express are listed as skipped with the reason, by the
same rule as in DOSBox (tests/dos-exe/e2e_dosbox.py).
"""
import argparse
import concurrent.futures
import difflib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "dos-exe"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases  # noqa: E402
import freedos_session as fd  # noqa: E402
from e2e_dosbox import dos_argument, native_output, why_not_dos  # noqa: E402
from run_cases import file_problems, show  # noqa: E402

NAME = "DOSDIGST.EXE"


def problems_of(case, result, native):
    problems = []
    if result.output is None:
        problems.append("no output file: the row did not run")
    else:
        want = case.stdout("dos")
        if result.output != want:
            problems.append("standard output differs from the table:\n  " + "\n  ".join(
                difflib.unified_diff(show(want), show(result.output), "table", "dosdigest.exe", lineterm="")))
        if native is not None and result.output != native:
            problems.append("standard output differs from the native dosdigest's")
    if result.errorlevel != 0:
        problems.append("errorlevel %s, expected 0" % result.errorlevel)
    return problems + file_problems(case, result.before, result.after)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native", default="")
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    parser.add_argument("--boots", type=int, default=3, help="boots that share the rows, side by side")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    fd.files_or_skip("end-to-end table on FreeDOS", args.memory, [fd.HOST])
    if args.native and not os.path.isfile(args.native):
        print("FAIL native dosdigest %s does not exist" % args.native)
        return 1
    if not args.native:
        print("note: no native dosdigest given; comparing with the table alone")

    rows = []
    for case in cases.CASES:
        if args.only and case.name not in args.only:
            continue
        reason = why_not_dos(case)
        tail = len(b" " + b" ".join(dos_argument(a) for a in case.args))
        if not reason and tail > fd.MAX_TAIL:
            reason = "command tail of %d bytes, longer than FreeCOM passes" % tail
        if reason:
            print("skip %s: %s" % (case.name, reason))
        else:
            rows.append(case)

    def boot(share):
        session = fd.Session(args.exe, NAME, args.memory, beside={"HDPMI32.EXE": fd.shared(fd.HOST)})
        return session.run([fd.Run(case.args, case.files) for case in share])

    boots = max(1, min(args.boots, len(rows)))
    shares = [rows[i::boots] for i in range(boots)]
    with concurrent.futures.ThreadPoolExecutor(boots) as pool:
        outcomes = list(pool.map(boot, shares))

    failed = 0
    for share, outcome in zip(shares, outcomes):
        for case, result in zip(share, outcome.results):
            native = native_output(os.path.abspath(args.native), case) if args.native else None
            problems = problems_of(case, result, native)
            print("%s %s" % ("FAIL" if problems else "ok  ", case.name))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
        print("     (a boot of %d rows: %s)" % (len(share), outcome.boots))
        if outcome.problem:
            failed += 1
            print("FAIL boot of %d rows: %s\nQEMU said: %s" % (len(share), outcome.problem, outcome.console))
    print("%d of the rows failed" % failed if failed else "every row that DOS can express passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
