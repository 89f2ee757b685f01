#!/usr/bin/env python3
"""The end-to-end table (tests/harness/cases.py) run by dosdigest.exe on FreeDOS in
QEMU, under JEMMEX as a FreeDOS install has it, started as a user starts it:
HDPMI32.EXE beside DOSDIGST.EXE and no host resident, so that the loader
starts the host for every row. Each row runs in its own directory, its
standard output redirected to a file, its errorlevel recorded. Every byte of the output and of the files
left behind must match the table, the errorlevel must be 0, and the output
must also match the native dosdigest's on the same row when that is given.
The rows are shared out over a few boots that run side by side.

    e2e_freedos.py --exe dosdigest.exe [--native .../dosdigest] [--memory jemmex]
                   [--cpu 486|pentium] [--boots 3] [--only NAME]

--cpu runs it on that CPU model of QEMU's (its default otherwise).

Rows that DOS cannot express are listed as skipped with the reason, by the
same rule as in DOSBox (tests/dos_exe/e2e_dosbox.py).
"""
import argparse
import concurrent.futures
import sys

from tests.harness import freedos_session as fd
from tests.harness.dos_rows import dos_rows, native_or_none, native_output, output_problems
from tests.harness.support import folder_problems, report

NAME = "DOSDIGST.EXE"


def problems_of(case, result, native):
    problems = output_problems(case, result.output, native)
    if result.errorlevel != 0:
        problems.append("errorlevel %s, expected 0" % result.errorlevel)
    return problems + folder_problems(result.before, result.after, case.after)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native", default="")
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    parser.add_argument("--cpu", help="QEMU's CPU model (-cpu)")
    parser.add_argument("--boots", type=int, default=3, help="boots that share the rows, side by side")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    fd.files_or_skip("end-to-end table on FreeDOS", args.memory, [fd.HOST])
    native = native_or_none(args.native)
    if native is None:
        return 1
    rows = dos_rows(args.only, fd.MAX_TAIL, with_environment=False)

    def boot(share):
        session = fd.Session(args.exe, NAME, args.memory, beside={"HDPMI32.EXE": fd.shared(fd.HOST)}, cpu=args.cpu)
        return session.run([fd.Run(case.args, case.files) for case in share])

    boots = max(1, min(args.boots, len(rows)))
    shares = [rows[i::boots] for i in range(boots)]
    with concurrent.futures.ThreadPoolExecutor(boots) as pool:
        outcomes = list(pool.map(boot, shares))

    failed = 0
    for share, outcome in zip(shares, outcomes):
        for case, result in zip(share, outcome.results):
            problems = problems_of(case, result, native_output(native, case) if native else None)
            failed += report(case.name, problems)
        failed += fd.report_boot(len(share), outcome)
    print("%d of the rows failed" % failed if failed else "every row that DOS can express passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
