#!/usr/bin/env python3
"""dosdigest.exe on the real text screen of FreeDOS in QEMU, as in DOSBox
(tests/dos_exe/dosbox_screen_test.py, whose expected screen this shares: tests/harness/screen.py): our
SCREEN.COM paints every cell yellow on blue and puts the cursor on a row,
dosdigest runs with its output on the console, and SCREEN.COM copies text
memory at B800h and the BIOS cursor to a file. Every cell that dosdigest wrote
must hold its text in light grey on black (attribute 7), cells it did not
write keep the paint, rows scrolled in at the bottom are blank light grey on
black, and the cursor waits behind the output.

    screen_freedos.py --exe dosdigest.exe [--memory jemmex]
"""
import argparse
import sys

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness.support import report
from tests.harness.screen import ABC, STARTS, dump_problems, expected_screen

NAME = "DOSDIGST.EXE"
SCREEN = b"C:\\SCREEN.COM"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    args = parser.parse_args()
    fd.files_or_skip("screen mode on FreeDOS", args.memory, [fd.HOST])
    output = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)

    runs = []
    for _, row in STARTS:
        runs += [fd.Run([b"PAINT", b"%d" % row], program=SCREEN),
                 fd.Run([b"ABC.TXT"], {"abc.txt": ABC}, screen=True),
                 fd.Run([b"DUMP", b"SCREEN.BIN"], program=SCREEN)]
    # No host resident: the loader starts HDPMI32.EXE from beside the program.
    session = fd.Session(args.exe, NAME, args.memory,
                         beside={"HDPMI32.EXE": fd.shared(fd.HOST), "SCREEN.COM": fd.helper("screen")})
    outcome = session.run(runs)

    failed = 0
    for index, (name, row) in enumerate(STARTS):
        paint, digest, dump = outcome.results[3 * index:3 * index + 3]
        problems = []
        for what, result in (("SCREEN PAINT", paint), ("dosdigest", digest), ("SCREEN DUMP", dump)):
            if result.errorlevel != 0:
                problems.append("%s: errorlevel %s" % (what, result.errorlevel))
            if result.output not in (b"", None):
                problems.append("%s printed %r to its file" % (what, result.output))
        problems += dump_problems(dump.after.get("SCREEN.BIN", b""), *expected_screen(output, row))
        failed += report(name, problems)
    print("     (the boot: %s)" % outcome.boots)
    if outcome.problem:
        failed += 1
        print("FAIL %s" % outcome.problem)
    if failed:
        print("QEMU said: %r" % outcome.console)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
