#!/usr/bin/env python3
"""FreeCOM's own fault with programs named by a relative path, shown without
dosdigest.exe, its loader or a DPMI host: our 16-bit MEMINFO.COM, copied to
C:\\L00\\DOSDIGST.EXE, started from C:\\L00 as the loader's rows start
dosdigest.exe. FreeCOM 0.82pl3 on the floppy reads a freed block of its heap
when it decides whether the command's name holds a drive; when the stale
bytes there happen to have ':' second, it searches for \\DOSDIGST.EXE instead
of the current directory's file and prints "Bad command or filename". Which
command meets it depends only on the commands before (the same one every
boot, in every memory setup): here the ninth start.

This check fails when FreeCOM no longer refuses that start, or refuses another:
then the note in docs/tests.md ("FreeDOS in QEMU") and the rows' choices that keep
clear of the fault must be looked at again.

    freecom_fault.py --helpers DIR [--memory jemmex|himemx|none]
"""
import argparse
import os
import sys

from tests.harness import freedos_session as fd
from tests.harness.support import report

STARTS = 12
REFUSED = 9  # the start FreeCOM refuses, counted from 1


def runs():
    folder = b"\\L00"
    return ([fd.Run([b"PATH="], program=b"SET", cwd=folder), fd.Run([], program=b"MEMINFO", cwd=folder)]
            + [fd.Run([b"ABC.TXT"], program=b"DOSDIGST.EXE", cwd=folder) for _ in range(STARTS)]
            + [fd.screen_dump_run()])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--helpers", required=True, help="the folder that holds MEMINFO.COM")
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    args = parser.parse_args()
    fd.files_or_skip("FreeCOM's fault with relative starts", args.memory)
    with open(os.path.join(args.helpers, "MEMINFO.COM"), "rb") as f:
        meminfo = f.read()
    beside = {"L00\\DOSDIGST.EXE": meminfo, "L00\\MEMINFO.COM": meminfo, "L00\\ABC.TXT": b"abc",
              "SCREEN.COM": fd.helper("screen")}
    outcome = fd.Session(memory=args.memory, beside=beside).run(runs())
    if outcome.problem:
        print("FAIL the boot: %s\nQEMU said: %s" % (outcome.problem, outcome.console))
        return 1
    starts = outcome.results[2:2 + STARTS]
    refused = [number for number, result in enumerate(starts, 1) if not result.output]
    shown = fd.refused(outcome.results[-1].after.get("SCREEN.BIN", b""))
    print("starts FreeCOM refused: %s (of %d); on the screen: %s (%s)"
          % (refused or "none", STARTS, shown or "nothing", args.memory))
    return report("FreeCOM refuses start %d with neither our loader nor a DPMI host in it" % REFUSED,
                  [] if refused == [REFUSED] and shown == [b"DOSDIGST.EXE"]
                  else ["FreeCOM's fault no longer shows as measured (start %d refused, once)" % REFUSED])


if __name__ == "__main__":
    sys.exit(main())
