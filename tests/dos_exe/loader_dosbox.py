#!/usr/bin/env python3
"""The loader's rows (loader_cases.py) in DOSBox, in one of its memory setups:
each row in a session of its own (a host left resident must not reach the
next row), a few sessions at a time. Every step's standard output and return
code are checked; the rows need the DPMI host and our helper programs.

    loader_dosbox.py --exe dosdigest.exe --helpers DIR [--memory default|no-xms-ems] [--only NAME]
                                                           (needs DPMI_HOST)
DIR holds MEMINFO.COM, KEEPMEM.COM, STANDIN.COM and FAKEDPMI.COM (tests/dos_exe/helpers).
"""
import argparse
import concurrent.futures
import sys

from tests.harness import dosbox_session as box
from tests.harness import loader_cases as lc

from tests.harness import dos_files
from tests.harness.support import SKIPPED, report, skip_part

def session_of(row, parts, memory):
    """The row as a DOSBox session: its files on C:, each step from C:\\ or
    its own folder, under the DOS version it names."""
    beside = {name: content(parts) if callable(content) else content for name, content in row.files.items()}
    beside.update({step.cwd + "/": None for step in row.steps if step.cwd})
    runs = [box.Run([], program=step.command.encode("latin-1"), cwd=b"\\" + step.cwd.encode("latin-1"),
                    dos_version=step.dos_version or None) for step in row.steps]
    return box.Session(beside=beside, path=row.path, timeout=120, memory=memory, memsize=row.memory_mib or 31), runs


def run_row(row, parts, memory):
    """The row's problems (empty when it passed) and what DOSBox said."""
    session, runs = session_of(row, parts, memory)
    outcome = session.run(runs)
    printed = [r.output for r in outcome.results]
    levels = [r.errorlevel for r in outcome.results]
    problems = lc.step_problems(row, parts, printed, levels, box.MEMORY_SETUPS[memory][1])
    return problems + ([outcome.problem] if outcome.problem else []), outcome.console


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--memory", default="default", choices=sorted(box.MEMORY_SETUPS))
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    host = dos_files.host()
    rows = [row for row in lc.ROWS if not args.only or row.name in args.only]
    for row in [row for row in rows if any(need.startswith("setup:") for need in row.needs)]:
        print("skip %s: a row for a FreeDOS memory setup" % row.name)
    rows = [row for row in rows if not any(need.startswith("setup:") for need in row.needs)]
    if args.memory != "default":
        # Without XMS the host takes its memory itself: the rows measured with XMS do not hold.
        for row in [row for row in rows if "xms" in row.needs]:
            print("skip %s: measured with XMS, which this setup has off" % row.name)
        rows = [row for row in rows if "xms" not in row.needs]
    if not host:
        # Without a host only the rows that need none can run.
        skip_part("the rows that need a DPMI host", "none given (set DPMI_HOST=path of HDPMI32.EXE)")
        rows = [row for row in rows if lc.host not in row.files.values()]
        if not rows:
            return SKIPPED
    else:
        host = box.host_or_skip("the loader's rows in DOSBox")

    parts = lc.read_parts(args.exe, host, args.helpers)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda row: run_row(row, parts, args.memory), rows))
    for row, (problems, said) in zip(rows, results):
        failed += report(row.name, problems)
        if problems:
            print("    DOSBox said:\n" + said)
    print("%d of %d rows failed (%s)" % (failed, len(rows), args.memory) if failed
          else "all %d rows passed (%s)" % (len(rows), args.memory))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
