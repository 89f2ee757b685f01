#!/usr/bin/env python3
"""dosdigest.exe on DOSBox's real text screen: our probe paints the screen
yellow on blue and puts the cursor on a row, dosdigest runs with its output
on the console (screen mode), and the probe reads text memory and the BIOS
cursor back. Every character cell that dosdigest wrote must hold its text in
light grey on black (attribute 7), cells it did not write keep the paint,
rows scrolled in at the bottom are blank light grey on black, and the cursor
waits behind the output.

    screen_test.py --exe dosdigest.exe --probe probe.exe      (needs DPMI_HOST)
"""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import dosbox_session as box  # noqa: E402
import expected as e  # noqa: E402
from support import report  # noqa: E402

COLUMNS, ROWS = 80, 25
PAINT = (ord("."), 0x1E)
GREY = 0x07
ABC = b"abc"

# Where the cursor starts: at the top (no scrolling) and on the last row, so
# that every line of the output scrolls the screen.
STARTS = [("top-of-screen", 0), ("bottom-row-scrolls", ROWS - 1)]


def expected_screen(output, start_row, attribute=GREY):
    """Cells (character, attribute) and the cursor (column, row) after output
    was written from start_row over the painted screen, each character in
    attribute, as are the blank rows scrolled in at the bottom. A line that
    reaches the right edge goes on at the next row; on the last row that
    step waits for the next byte. (dosdigest's lines here never reach the
    edge; windigest's under HX do.)"""
    screen = [[PAINT] * COLUMNS for _ in range(ROWS)]
    row, column = start_row, 0
    waiting = False

    def new_row(screen, row):
        if row < ROWS - 1:
            return screen, row + 1
        return screen[1:] + [[(32, attribute)] * COLUMNS], row

    for byte in output:
        if waiting:
            (screen, row), column, waiting = new_row(screen, row), 0, False
        if byte == 13:
            column = 0
        elif byte == 10:
            (screen, row), column = new_row(screen, row), 0
        else:
            screen[row][column] = (byte, attribute)
            column += 1
            if column == COLUMNS:
                if row == ROWS - 1:
                    column, waiting = COLUMNS - 1, True
                else:
                    (screen, row), column = new_row(screen, row), 0
    return screen, (column, row)


# The state in front of a dump's cells, as our probes write it: video mode,
# columns, last row, cursor column and row (the HX probe has its own order).
DUMP_STATE = ("mode", "columns", "last_row", "column", "row")


def dump_problems(dump, want, cursor, state=DUMP_STATE):
    """What a dump of the text screen (5 bytes of state in the order of state,
    then 80 x 25 cells of character and attribute) shows other than the
    wanted cells, row by row, and the wanted cursor (column, row)."""
    if len(dump) != 5 + COLUMNS * ROWS * 2:
        return ["no screen dump (%d bytes)" % len(dump)]
    got = dict(zip(state, dump[:5]))
    problems = []
    if (got["mode"], got["columns"], got["last_row"]) != (3, COLUMNS, ROWS - 1):
        problems.append("video mode %d, %d columns, %d rows" % (got["mode"], got["columns"], got["last_row"] + 1))
    cells = dump[5:]
    for r in range(ROWS):
        got_row = [(cells[2 * (r * COLUMNS + c)], cells[2 * (r * COLUMNS + c) + 1]) for c in range(COLUMNS)]
        if got_row != want[r]:
            text = bytes(ch for ch, _ in got_row).decode("latin-1")
            colours = sorted({"%02X" % a for _, a in got_row})
            wanted = bytes(ch for ch, _ in want[r]).decode("latin-1")
            problems.append("row %d: %r in attributes %s\n      expected %r"
                            % (r, text.rstrip(), colours, wanted.rstrip()))
    if (got["column"], got["row"]) != cursor:
        problems.append("cursor at column %d, row %d; expected %d, %d"
                        % (got["column"], got["row"], cursor[0], cursor[1]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("screen mode in DOSBox")
    output = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)

    with tempfile.TemporaryDirectory(prefix="dos-screen-") as work:
        drive = os.path.join(work, "c")
        os.mkdir(drive)
        shutil.copyfile(args.exe, os.path.join(drive, box.PROGRAM))
        shutil.copyfile(args.probe, os.path.join(drive, "PROBE.EXE"))
        box.put_host(host, drive)
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(ABC)
        commands = []
        for index, (_, row) in enumerate(STARTS):
            commands += ["PROBE.EXE PAINT %d" % row, box.PROGRAM + " ABC.TXT", "PROBE.EXE DUMP SCREEN%d.BIN" % index]
        said = box.run(work, drive, commands)

        failed = 0
        for index, (name, row) in enumerate(STARTS):
            path = os.path.join(drive, "SCREEN%d.BIN" % index)
            dump = box.read(path) if os.path.exists(path) else b""
            problems = dump_problems(dump, *expected_screen(output, row))
            failed += report(name, problems)
        if failed:
            print("DOSBox said:\n" + said)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
