#!/usr/bin/env python3
"""Two runs of scripts/dist on one commit give the same bytes: each builds
from nothing in a directory of its own (another path, another time zone,
another umask), and both zips of each run must be equal to the other's.

    reproducible_test.py --work DIR      (DIR/a and DIR/b are made afresh)
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys

from tests.packages import package_files as pf
from tests.harness.support import report

RUNS = {"a": {"TZ": "UTC"}, "b": {"TZ": "America/New_York"}}
UMASKS = {"a": 0o022, "b": 0o077}


def dist(root, env):
    shutil.rmtree(root, ignore_errors=True)
    previous = os.umask(UMASKS[os.path.basename(root)])
    try:
        run = subprocess.run([os.path.join(pf.ROOT, "scripts", "dist"), "--build-root", root],
                             env=dict(os.environ, **env), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=600)
    finally:
        os.umask(previous)
    if run.returncode != 0:
        raise SystemExit("FAIL scripts/dist --build-root %s: %s" % (root, run.stdout.decode(errors="replace")))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    for name, env in RUNS.items():
        dist(os.path.join(work, name), env)
    failed = 0
    for kind in ("dos", "win"):
        digests = {}
        for name in RUNS:
            with open(pf.package(os.path.join(work, name), kind), "rb") as f:
                data = f.read()
            digests[name] = (hashlib.sha256(data).hexdigest(), len(data))
        failed += report("%s package: %s" % (kind, ", ".join("%s %s (%d bytes)" % (n, d[:16], size)
                                                             for n, (d, size) in digests.items())),
                         [] if len(set(digests.values())) == 1 else ["the builds differ"])
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
