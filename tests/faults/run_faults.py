#!/usr/bin/env python3
"""Runs the fault tables against one native program, end to end.

    run_faults.py --flavour win --program build/.../windigest
                  [--staged build/.../windigest_numbers_taken] [--only NAME]
                  [--launcher "valgrind -q ..."] [--slower 10]

Every row runs in a fresh temporary directory, with the stand-in's clock held
still (so the time line is the short one), under a timeout. It must give the
row's standard output and standard error byte for byte, its exit status (0, or
a start-up's own return code), no signal, and leave every file that existed
before unchanged, except those that the row names in `after`, which must then
hold what the row says; no other file may appear.
"""
import argparse
import difflib
import os
import stat
import subprocess
import sys
import tempfile

from tests.faults import command_line_cases
from tests.faults import seam_cases
from tests.harness.mounts import Skip
from tests.harness.support import folder_problems, lay_out, report

# Readings that never move: every run is "less than 1.5 s".
STILL_CLOCK = {"win": {"WINDIGEST_CLOCK_COUNTS": "0"}, "dos": {"DOSDIGEST_TICKS": "1000"}}


def snapshot(directory):
    """Every entry under directory: a file's bytes, None for a directory, and
    for a link or a special file (never opened: a FIFO would wait) its kind."""
    top = os.fsencode(directory)
    found = {}
    for root, directories, names in os.walk(top):
        for name in directories:
            found[os.path.relpath(os.path.join(root, name), top)] = None
        for name in names:
            path = os.path.join(root, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                found[os.path.relpath(path, top)] = ("link", os.readlink(path))
            elif not stat.S_ISREG(mode):
                found[os.path.relpath(path, top)] = ("special", stat.S_IFMT(mode))
            else:
                with open(path, "rb") as f:
                    found[os.path.relpath(path, top)] = f.read()
    return found


def show(data):
    return [repr(line)[:300] for line in data.split(b"\n")]


def compare(what, want, got):
    if got == want:
        return []
    diff = difflib.unified_diff(show(want), show(got), "expected", "printed", lineterm="")
    return ["%s differs:\n  %s" % (what, "\n  ".join(list(diff)[:60]))]


def environment(case, flavour):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WINDIGEST_", "DOSDIGEST_")) and k != "CMDLINE"}
    env.update(STILL_CLOCK[flavour])
    env.update(case.environment(flavour))
    return env


def run_program(command, directory, env, case, args):
    """The run, with standard output a pipe, closed, or the named device."""
    # A session of its own: no controlling terminal, so /dev/tty is the same everywhere.
    options = dict(cwd=directory, env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=case.timeout * args.slower, start_new_session=True)
    if case.stdout_to is None:
        return subprocess.run(command, stdout=subprocess.PIPE, **options)
    if case.stdout_to == "closed":
        run = subprocess.run(command, preexec_fn=lambda: os.close(1), **options)
    else:
        with open(case.stdout_to, "wb") as device:
            run = subprocess.run(command, stdout=device, **options)
    run.stdout = b""
    return run


def run_case(case, flavour, args):
    program = args.staged if case.staged else args.program
    if program is None:
        raise Skip("no staged program given")
    with tempfile.TemporaryDirectory(prefix="faults-") as directory:
        lay_out(directory, case.files)
        teardown = case.setup(directory) if case.setup is not None else None
        try:
            before = snapshot(directory)
            command = args.launcher + [program] + [a if isinstance(a, bytes) else a.encode() for a in case.args]
            try:
                run = run_program(command, directory, environment(case, flavour), case, args)
            except subprocess.TimeoutExpired:
                return ["no end after %d s" % (case.timeout * args.slower)]
            problems = []
            if run.returncode < 0:
                problems.append("ended by signal %d" % -run.returncode)
            elif run.returncode != case.expected_returncode(flavour):
                problems.append("exit status %d, expected %d" % (run.returncode, case.expected_returncode(flavour)))
            problems += compare("standard output", case.stdout(flavour), run.stdout)
            problems += compare("standard error", case.expected_stderr(flavour), run.stderr)
            problems += folder_problems(before, snapshot(directory), case.files_after(flavour))
            return problems
        finally:
            if teardown is not None:
                teardown()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--flavour", choices=["win", "dos"], required=True)
    parser.add_argument("--staged", help="the program with its fault staged before the driver runs")
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--launcher", default="", help="command before the program, e.g. valgrind")
    parser.add_argument("--slower", type=int, default=1, help="timeouts times this, for a slow launcher")
    args = parser.parse_args()
    args.launcher = args.launcher.split()
    args.program = os.path.abspath(args.program)
    args.staged = os.path.abspath(args.staged) if args.staged else None

    failed = 0
    for case in seam_cases.CASES + command_line_cases.CASES:
        if args.flavour not in case.flavours or (args.only and case.name not in args.only):
            continue
        try:
            problems = run_case(case, args.flavour, args)
        except Skip as skip:
            print("skip %s: %s" % (case.name, skip))
            continue
        failed += report(case.name, problems)
    print("%d rows failed" % failed if failed else "every row passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
