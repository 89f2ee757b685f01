#!/usr/bin/env python3
"""Runs the end-to-end table against one built program and compares every byte
of its standard output and of the files it leaves.

    run_cases.py --program build/dev/.../windigest --flavour win [--launcher wine]
                 [--skip-tag long-command-line] [--only NAME]

Each row runs in a fresh temporary directory, under a timeout; the exit status
must be 0 and every file that existed before must be unchanged unless the row
says otherwise.
"""
import argparse
import difflib
import os
import subprocess
import sys
import tempfile

from tests.harness import cases
from tests.harness.support import files_of, folder_problems, lay_out, report, run_environment, show


def run_case(case, args):
    problems = []
    with tempfile.TemporaryDirectory(prefix="e2e-") as directory:
        lay_out(directory, case.files)
        before = files_of(directory)
        command = args.launcher + [args.program] + [a if isinstance(a, bytes) else a.encode() for a in case.args]
        env = run_environment(case)
        try:
            run = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL, timeout=args.timeout, env=env)
        except subprocess.TimeoutExpired:
            return ["timed out after %d s" % args.timeout]
        want = case.stdout(args.flavour)
        if run.stdout != want:
            diff = difflib.unified_diff(show(want), show(run.stdout), "expected", "printed", lineterm="")
            problems.append("standard output differs:\n  " + "\n  ".join(diff))
        if run.returncode != 0:
            problems.append("exit status %d" % run.returncode)
        problems += folder_problems(before, files_of(directory), case.after)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--flavour", choices=["win", "dos"], required=True)
    parser.add_argument("--launcher", default="", help="command before the program, e.g. wine")
    parser.add_argument("--skip-tag", action="append", default=[])
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args()
    args.launcher = args.launcher.split()
    args.program = os.path.abspath(args.program)

    failed = 0
    for case in cases.CASES:
        if args.only and case.name not in args.only:
            continue
        if case.tags & set(args.skip_tag):
            print("skip %s" % case.name)
            continue
        failed += report(case.name, run_case(case, args))
    print("%d of the table's rows failed" % failed if failed else "every row passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
