#!/usr/bin/env python3
"""windigest.exe in screen mode on the real text screen under HX, in DOSBox
or on FreeDOS in QEMU under JEMMEX (--runner): a
real-mode probe paints the screen yellow on blue and puts the cursor on a
row, WINDIGST runs with its output on the console (HX's kernel32 writes
the text screen), and the probe reads text memory and the BIOS cursor back.
Every cell that windigest wrote must hold its text in the console's colours
as they were (the paint), every other cell keeps the paint, rows scrolled in
are blank in the same colours, long lines continue on the next row, a line
exactly as wide as the screen is followed by an empty row (on the last row:
two rows of scrolling), and the cursor waits behind the output.

    hx_screen_test.py --exe windigest.exe --dll msvcrt.dll --probe probe.com [--runner dosbox|freedos]
"""
import argparse
import sys

from tests.harness import hx_session as hx
from tests.harness.support import report
from tests.harness import expected as e
from tests.harness.screen import ABC, COLUMNS, PAINT, ROWS, dump_problems, expected_screen

PAINT_ATTRIBUTE = PAINT[1]  # windigest writes in the console's colours as they were
# The open failure's line is 33 bytes and the name.
EXACT_NAME = b"W" * (COLUMNS - 33)
LONG_NAME = b"L" * 70


def abc_output():
    return e.BANNER + e.measured(3, "win") + e.report(b"ABC.TXT", ABC, 3)


def failure_output(name):
    return e.BANNER + e.open_failure(name)


def rows_before_failure_line():
    return e.BANNER.count(b"\n")


# name, the argument, the output, the row the cursor starts on.
RUNS = [
    ("top-of-screen", b"ABC.TXT", abc_output(), 0),
    ("bottom-row-scrolls", b"ABC.TXT", abc_output(), ROWS - 1),
    ("long-line-continues-on-the-next-row", LONG_NAME, failure_output(LONG_NAME), 0),
    ("exactly-wide-line-then-an-empty-row", EXACT_NAME, failure_output(EXACT_NAME), 0),
    ("exactly-wide-line-on-the-last-row-scrolls-twice", EXACT_NAME, failure_output(EXACT_NAME),
     ROWS - 1 - rows_before_failure_line()),
]


# The probe writes the cursor first, then the screen's size and mode.
PROBE_STATE = ("column", "row", "columns", "last_row", "mode")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--probe", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe's screen mode under HX (%s)" % hx.RUNNERS[args.runner], args.runner)

    platform = hx.Platform(args.runner, hx_dir, args.exe, args.dll, beside={"PROBE.COM": args.probe})
    steps = []
    for _, argument, _, row in RUNS:
        steps += [hx.Step([b"P", b"%d" % row], program=b"\\PROBE.COM"),
                  hx.Step([argument], {"ABC.TXT": ABC}, screen=True),
                  hx.Step([b"D", b"SCREEN.BIN"], program=b"\\PROBE.COM")]
    dones, problem, said = platform.run(steps)

    failed = 0
    for index, (name, _, output, row) in enumerate(RUNS):
        paint, digest, dump = dones[3 * index:3 * index + 3]
        problems = []
        for what, done, level in (("PROBE P", paint, 0), ("windigest", digest, 0), ("PROBE D", dump, 0)):
            if done.errorlevel != level:
                problems.append("%s: errorlevel %s" % (what, done.errorlevel))
        screen = {n.upper(): d for n, d in dump.after.items()}.get("SCREEN.BIN") or b""
        problems += dump_problems(screen, *expected_screen(output, row, PAINT_ATTRIBUTE), state=PROBE_STATE)
        failed += report(name, problems)
    failed = hx.with_session(platform, failed, problem, said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
