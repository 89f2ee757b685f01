#!/usr/bin/env python3
"""Sets up and ends the Wine session that the checks of windigest.exe share.

    wine_session.py start --prefix DIR   a fresh prefix, a persistent wineserver
    wine_session.py stop --prefix DIR    ends that wineserver

The server is kept running between the checks so that each run of the program
does not pay for starting it again; the stop step ends it.
"""
import argparse
import os
import shutil
import subprocess
import sys

from tests.harness import wine_env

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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    prefix = os.path.abspath(args.prefix)
    return start(prefix) if args.action == "start" else stop(prefix)


if __name__ == "__main__":
    sys.exit(main())
