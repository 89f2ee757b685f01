#!/usr/bin/env python3
"""The end-to-end table (tests/harness/cases.py) run by dosdigest.exe in DOSBox
under the DPMI host, in one session: each row in its own directory, its
standard output redirected to a file. Every byte of the output and of the
files left behind must match the table, and the output must also match the
native dosdigest's on the same row when that program is given.

    e2e_dosbox.py --exe dosdigest.exe [--native build/dev/.../dosdigest]   (needs DPMI_HOST)

Rows that DOS cannot express (a command line longer than the 126 bytes of the
command tail, names that are not 8.3, characters the shell takes for itself)
are listed as skipped, with the reason.
"""
import argparse
import sys

from tests.harness import dosbox_session as box
from tests.harness.dos_rows import dos_rows, native_or_none, native_output, output_problems
from tests.harness.support import folder_problems, report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native", default="")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    host = box.host_or_skip("end-to-end table in DOSBox")
    native = native_or_none(args.native)
    if native is None:
        return 1
    rows = dos_rows(args.only)

    # No host resident: every row's start has the loader start the host
    # beside the program, which leaves when the row's run ends. Two
    # errorlevels told apart: 0 and any other.
    session = box.Session(args.exe, beside={"HDPMI32.EXE": host}, timeout=280)
    outcome = session.run([box.Run(list(case.args), dict(case.files), env=dict(case.env), levels=2) for case in rows])
    failed = 0
    if outcome.problem:
        failed += report("the DOSBox session", [outcome.problem])
    for case, result in zip(rows, outcome.results):
        problems = output_problems(case, result.output, native_output(native, case) if native else None)
        if result.errorlevel != 0:
            problems.append("return code not 0")
        problems += folder_problems(result.before, result.after, case.after)
        failed += report(case.name, problems)
    if failed:
        print("DOSBox said:\n" + outcome.console)
    print("%d of the rows failed" % failed if failed else "every row that DOS can express passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
