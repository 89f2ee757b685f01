#!/usr/bin/env python3
"""windigest.exe under HX saving its result on a full disk, twice: each run
must say FAILURE, leave no file behind, exit with errorlevel 0, and the
second must try the same name, not an advanced one.

    dosbox   C:'s folder FULL is a small tmpfs of this machine filled to the
             last byte (root only; otherwise the check says it was skipped).
             DOSBox takes every write there and loses the bytes at its close
             without a word: our MSVCRT.DLL reads the length back.
    freedos  D: is a small FAT12 disk that a filler takes to the last byte.
             DOS writes nothing there and says so with 0 bytes written.

    hx_full_disk_test.py --exe windigest.exe --dll msvcrt.dll [--runner dosbox|freedos]
"""
import argparse
import os
import sys
import tempfile

from tests.harness import expected as e
from tests.harness import hx_session as hx
from tests.harness.mounts import Skip, full_tmpfs
from tests.harness.support import files_of, report, skip

ABC = b"abc"
TARGET = {"dosbox": b"\\FULL\\OUT.TXT", "freedos": b"D:\\OUT.TXT"}


def dosbox_platform(hx_dir, args, seen):
    """The platform with FULL mounted; seen gets FULL's files before and after."""
    def setup(drive):
        teardown = full_tmpfs("FULL")(drive)
        path = os.path.join(drive, "FULL")
        seen["before"] = files_of(path)

        def look_then_unmount():
            seen["after"] = files_of(path)
            teardown()
        return look_then_unmount
    return hx.Platform("dosbox", hx_dir, args.exe, args.dll, setup=setup)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("a result on a full disk under HX (%s)" % hx.RUNNERS[args.runner], args.runner)
    target = TARGET[args.runner]
    want = e.BANNER + e.measured(3, "win") + e.report(b"ABC.TXT", ABC, 3) + e.writing(target, None, e.FAILURE)
    steps = [hx.Step([b"ABC.TXT", target], {"abc.txt": ABC}) for _ in range(2)]
    seen = {}
    with tempfile.TemporaryDirectory(prefix="hx-full-") as work:
        if args.runner == "dosbox":
            if os.geteuid() != 0:
                skip("a result on a full disk under HX in DOSBox", "mounting needs root")
            platform = dosbox_platform(hx_dir, args, seen)
        else:
            disk = hx.fd.small_disk(os.path.join(work, "d.img"), full=True)
            platform = hx.Platform("freedos", hx_dir, args.exe, args.dll, disk_d=disk)
        try:
            dones, problem, said = platform.run(steps)
        except Skip as reason:
            skip("a result on a full disk under HX in DOSBox", str(reason))
        if args.runner == "freedos":
            seen = {"before": {"FILLER.BIN": None}, "after": {n: None for n in hx.fd.disk_files(disk[0])}}
    problems = []
    for attempt, done in zip(("first", "second"), dones):
        if not e.timed_match(want, done.output or b""):
            problems.append("%s run printed %r, expected %r" % (attempt, done.output, want))
        if done.errorlevel != 0:
            problems.append("%s run: errorlevel %s" % (attempt, done.errorlevel))
        if done.after != done.before:
            problems.append("%s run left %s in its folder" % (attempt, sorted(set(done.after) - set(done.before))))
    if sorted(seen.get("after", {})) != sorted(seen.get("before", {})):
        problems.append("the full disk holds %s after the failed saves, %s before"
                        % (sorted(seen.get("after", {})), sorted(seen.get("before", {}))))
    failed = report("result-on-a-full-disk-twice (%s)" % target.decode(), problems)
    failed = hx.with_session(platform, failed, problem, said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
