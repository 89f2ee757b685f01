#!/usr/bin/env python3
"""Sets up and ends the Wine session that the checks of windigest.exe share,
and runs a program in it as the DOS sessions run theirs (Session).

    python3 -m tests.harness.wine_session start --prefix DIR   a fresh prefix, a persistent wineserver
    python3 -m tests.harness.wine_session stop --prefix DIR    ends that wineserver

The server is kept running between the checks so that each run of the program
does not pay for starting it again; the stop step ends it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from typing import List, Optional

from tests.harness import wine_env
from tests.harness.runs import Result, Run  # noqa: F401  (Run: the sessions' one run)
from tests.harness.support import files_of, lay_out

# The server outlives its last client by this long: enough for the gaps between
# the checks, and it still goes away if the stop step never runs.
IDLE_SECONDS = 120


def start(prefix):
    env = wine_env.environment(prefix)
    if os.path.isdir(prefix):
        # A server left behind by an interrupted run would keep the old prefix open.
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    # The server and the helper processes that wineboot starts outlive this
    # script: they must not hold the test runner's output pipe open.
    log_path = prefix + ".log"
    with open(log_path, "wb") as log:
        subprocess.run(["wineserver", "-p%d" % IDLE_SECONDS], env=env, stdin=subprocess.DEVNULL,
                       stdout=log, stderr=log, check=True, timeout=30)
        boot = subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              timeout=240)
    if boot.returncode != 0:
        with open(log_path, "rb") as log:
            sys.stdout.write(log.read().decode(errors="replace"))
        print("wine_session: wineboot failed with %d" % boot.returncode)
        return 1
    print("wine_session: prefix ready in %s" % prefix)
    return 0


def stop(prefix):
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=wine_env.environment(prefix), stdin=subprocess.DEVNULL,
                       timeout=30)
    return 0


@dataclass
class Outcome:
    results: List[Result]
    problem: Optional[str]  # None when every run ended within its timeout
    console: str  # what the runs wrote to standard error


class Session:
    """The program (a path on this machine) under Wine in the prefix, as the
    DOS sessions run theirs: each run in a fresh directory of its own that
    holds its files, with its environment beside Wine's; its standard output,
    its exit status as the errorlevel, and the directory before and after
    (folders listed too). own_msvcrt: the msvcrt.dll among a run's files is
    loaded instead of Wine's."""

    def __init__(self, prefix, program, timeout=60, own_msvcrt=False):
        self.prefix, self.program, self.timeout, self.own_msvcrt = prefix, program, timeout, own_msvcrt

    def run(self, runs):
        results, problems, said = [], [], []
        for index, one in enumerate(runs):
            if one.cwd is not None or one.screen or one.dos_version:
                raise ValueError("run %d: under Wine a run has its own directory and its output captured" % index)
            with tempfile.TemporaryDirectory(prefix="wine-run-") as directory:
                lay_out(directory, one.files)
                before = files_of(directory, directories=True)
                try:
                    done = wine_env.run(self.prefix, one.program or self.program, one.args, directory,
                                        timeout=self.timeout, own_msvcrt=self.own_msvcrt, more_env=one.env)
                    output, level = done.stdout, done.returncode
                    said.append(done.stderr.decode(errors="replace"))
                except subprocess.TimeoutExpired:
                    output, level = None, None
                    problems.append("run %d did not end within %d s" % (index, self.timeout))
                results.append(Result(output, level, before, files_of(directory, directories=True)))
        return Outcome(results, "; ".join(problems) or None, "".join(said))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    prefix = os.path.abspath(args.prefix)
    return start(prefix) if args.action == "start" else stop(prefix)


if __name__ == "__main__":
    sys.exit(main())
