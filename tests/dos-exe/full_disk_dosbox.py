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
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "faults"))
import dosbox_session as box  # noqa: E402
import expected as e  # noqa: E402
from mounts import Skip, full_tmpfs  # noqa: E402
from support import files_of, report  # noqa: E402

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
        shutil.copyfile(args.exe, os.path.join(drive, box.PROGRAM))
        box.put_host(host, drive)
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(ABC)
        try:
            teardown = full_tmpfs("FULL")(drive)
        except Skip as reason:
            print("SKIPPED a result on a full disk in DOSBox: %s" % reason)
            return box.SKIPPED
        try:
            before = files_of(os.path.join(drive, "FULL"))
            said = box.run(work, drive, ["%s ABC.TXT FULL\\OUT.TXT > R%d.OUT" % (box.PROGRAM, n) for n in (1, 2)])
            problems = []
            for n in (1, 2):
                path = os.path.join(drive, "R%d.OUT" % n)
                printed = box.read(path) if os.path.exists(path) else None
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
