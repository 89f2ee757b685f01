#!/usr/bin/env python3
"""Starts windigest.exe on plain DOS (DOSBox, headless, no Win32 extender) and
checks what its real-mode stub does: the exact bytes it writes to a redirected
standard output and its return code, seen through "if errorlevel".

    dos_stub_test.py --exe windigest.exe
"""
import argparse
import sys

from tests.harness import dosbox_session as box
from tests.harness.support import report

MESSAGE = b"Need HX-DOS Extender to run !\r\n"

# How the program is started on DOS; the stub must not care about arguments.
RUNS = [
    ("no-arguments", "WD.EXE"),
    ("with-arguments", "WD.EXE ABC.TXT OUT.TXT #100"),
    ("long-name-alias", "WINDIG~1.EXE ABC.TXT"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--timeout", type=int, default=120)
    args = parser.parse_args()

    # Three errorlevels told apart: 0, 1 and 2 or more.
    session = box.Session(beside={"WD.EXE": args.exe, "windigest.exe": args.exe, "ABC.TXT": b"abc"}, memsize=16,
                          timeout=args.timeout, levels=3)
    outcome = session.run([box.Run([], program=command.encode(), cwd=b"\\") for _, command in RUNS])
    if outcome.problem:
        print("FAIL " + outcome.problem)
        return 1
    failed = 0
    for (name, command), result in zip(RUNS, outcome.results):
        problems = []
        if result.output is None or result.errorlevel is None:
            problems.append("the batch left no output (is DOSBox working?)")
        else:
            if result.output != MESSAGE:
                problems.append("printed %r, expected %r" % (result.output, MESSAGE))
            if result.errorlevel != 1:
                problems.append("return code %s, expected 1" % ("2 or more" if result.errorlevel == 2
                                                                else result.errorlevel))
        failed += report("%s: %s" % (name, command), problems)
    if failed:
        print("DOSBox said:\n" + outcome.console)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
