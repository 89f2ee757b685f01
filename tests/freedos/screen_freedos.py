#!/usr/bin/env python3
"""dosdigest.exe on the real text screen of FreeDOS in QEMU, as in DOSBox
(tests/dos-exe/screen_test.py, whose expected screen this shares): our
SCREEN.COM paints every cell yellow on blue and puts the cursor on a row,
dosdigest runs with its output on the console, and SCREEN.COM copies text
memory at B800h and the BIOS cursor to a file. Every cell that dosdigest wrote
must hold its text in light grey on black (attribute 7), cells it did not
write keep the paint, rows scrolled in at the bottom are blank light grey on
black, and the cursor waits behind the output.

    screen_freedos.py --exe dosdigest.exe [--memory jemmex]
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "dos-exe"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import expected as e  # noqa: E402
import freedos_session as fd  # noqa: E402
from screen_test import ABC, COLUMNS, ROWS, STARTS, expected_screen  # noqa: E402

NAME = "DOSDIGST.EXE"
SCREEN = b"C:\\SCREEN.COM"


def screen_problems(dump, output, start_row):
    if len(dump) != 5 + COLUMNS * ROWS * 2:
        return ["no screen dump (%d bytes)" % len(dump)]
    problems = []
    mode, columns, last_row, cursor_column, cursor_row = dump[:5]
    if (mode, columns, last_row) != (3, COLUMNS, ROWS - 1):
        problems.append("video mode %d, %d columns, %d rows" % (mode, columns, last_row + 1))
    cells = dump[5:]
    want, cursor = expected_screen(output, start_row)
    for r in range(ROWS):
        got_row = [(cells[2 * (r * COLUMNS + c)], cells[2 * (r * COLUMNS + c) + 1]) for c in range(COLUMNS)]
        if got_row != want[r]:
            text = bytes(ch for ch, _ in got_row).decode("latin-1")
            colours = sorted({"%02X" % a for _, a in got_row})
            problems.append("row %d: %r in attributes %s" % (r, text.rstrip(), colours))
    if (cursor_column, cursor_row) != cursor:
        problems.append("cursor at column %d, row %d; expected %d, %d"
                        % (cursor_column, cursor_row, cursor[0], cursor[1]))
    return problems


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
        problems += screen_problems(dump.after.get("SCREEN.BIN", b""), output, row)
        print("%s %s" % ("FAIL" if problems else "ok  ", name))
        for problem in problems:
            print("    " + problem)
        failed += bool(problems)
    print("     (the boot: %s)" % outcome.boots)
    if outcome.problem:
        failed += 1
        print("FAIL %s" % outcome.problem)
    if failed:
        print("QEMU said: %r" % outcome.console)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
