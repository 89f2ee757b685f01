#!/usr/bin/env python3
"""dosdigest.exe in DOSBox saving its result on a full disk: C:'s folder
FULL is a small tmpfs of this machine filled to the last byte (root only;
otherwise the check says it was skipped). Two runs save to FULL\\OUT.TXT:
each must fail, leave no file behind, and the second must try the same name,
not an advanced one.

    full_disk_dosbox.py --exe dosdigest.exe
"""
import argparse
import os
import sys
import tempfile

from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness.mounts import Skip, full_tmpfs
from tests.harness.support import files_of, report, skip

ABC = b"abc"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("a result on a full disk in DOSBox")
    want = (e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)
            + e.writing(b"FULL\\OUT.TXT", None, e.FAILURE))
    with tempfile.TemporaryDirectory(prefix="dosbox-full-") as work:
        drive = os.path.join(work, "c")
        os.makedirs(drive)
        try:
            teardown = full_tmpfs("FULL")(drive)
        except Skip as reason:
            skip("a result on a full disk in DOSBox", str(reason))
        try:
            before = files_of(os.path.join(drive, "FULL"))
            session = box.Session(args.exe, beside={"HDPMI32.EXE": host, "ABC.TXT": ABC}, work=work)
            outcome = session.run([box.Run([b"ABC.TXT", b"FULL\\OUT.TXT"], program=box.PROGRAM.encode(), cwd=b"\\")
                                   for _ in (1, 2)])
            said = outcome.console
            problems = [outcome.problem] if outcome.problem else []
            for n, result in zip((1, 2), outcome.results):
                printed = result.output
                if not e.timed_match(want, printed or b""):
                    problems.append("run %d printed %r, expected %r" % (n, printed, want))
            after = files_of(os.path.join(drive, "FULL"))
            if after != before:
                problems.append("FULL holds %s after the failed saves, %s before" % (sorted(after), sorted(before)))
        finally:
            teardown()
    failed = report("result-on-a-full-disk-twice", problems)
    if failed:
        print("DOSBox said:\n" + said)
    return failed


if __name__ == "__main__":
    sys.exit(main())
