#!/usr/bin/env python3
"""windigest.exe started on DOS as WINDIGST.EXE (DOSBox, or FreeDOS in QEMU
under JEMMEX: --runner) when HX cannot take
it: with no extender at all, and with HX's DPMI host resident but not its PE
loader (HXLDR32). Both times the real-mode stub must print exactly its line
on the redirected standard output and end with return code 1; once HXLDR32
is loaded, the same command runs the program (return code 0).

    hx_absent_test.py --exe windigest.exe --dll msvcrt.dll [--runner dosbox|freedos]
"""
import argparse
import sys

from tests.harness import hx_session as hx
from tests.harness.support import report
from tests.harness import expected as e

MESSAGE = b"Need HX-DOS Extender to run !\r\n"
ABC = b"abc"
RAN = e.BANNER + e.measured(3, "win") + e.report(b"ABC.TXT", ABC, 3)

# name, the steps before the run (what the user starts), the output, the errorlevel.
STAGES = [
    ("no-extender", [], MESSAGE, 1),
    ("host-without-the-loader", [hx.Step([b"PATH=C:\\HX"], program=b"set"), hx.Step([b"-r"], program=b"HDPMI32")],
     MESSAGE, 1),
    ("loader-loaded-runs-it", [hx.Step([], program=b"HXLDR32")], RAN, 0),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe's stub without HX (%s)" % hx.RUNNERS[args.runner], args.runner)
    platform = hx.Platform(args.runner, hx_dir, args.exe, args.dll)
    steps, checked = [], []
    for _, before, _, _ in STAGES:
        steps += before
        checked.append(len(steps))
        steps.append(hx.Step([b"ABC.TXT"], {"ABC.TXT": ABC}))
    dones, problem, said = platform.run(steps, start=False)
    failed = 0
    for (name, _, want, code), index in zip(STAGES, checked):
        problems = []
        done = dones[index]
        if done.output is None:
            problems.append("the batch left no output")
        elif done.output != want:
            problems.append("printed %r, expected %r" % (done.output, want))
        if done.errorlevel != code:
            problems.append("errorlevel %s, expected %d" % (done.errorlevel, code))
        failed += report(name, problems)
    failed = hx.with_session(platform, failed, problem, said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
