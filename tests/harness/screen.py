"""The text screen that the screen checks expect after dosdigest has written
to the console, and a probe's dump of text memory and the BIOS cursor judged
against it: shared by DOSBox (tests/dos_exe/dosbox_screen_test.py), FreeDOS
(tests/freedos/screen_freedos.py) and HX (tests/exe_win32/hx/hx_screen_test.py).
"""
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
