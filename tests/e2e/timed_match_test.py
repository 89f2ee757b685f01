#!/usr/bin/env python3
"""The matcher that the emulated runners use for runs whose time shows
(expected.timed_match): a table of printed outputs that a run may give at some
elapsed time, and of ones that no tick count gives. Each printed output is the
table's own with progress lines put in and its "Less than 1.5 s" line
replaced, both written out here by hand from the timing rules.

    timed_match_test.py
"""
import sys

from tests.harness import cases
from tests.harness import expected as e

LESS_THAN = b"Less than 1.5 s <===> ??? (File too small, take a bigger one to test)"
SLOW = b" BUH it's slooooooooow !!!"


def run_of(name, size):
    """The table's output for a file of size bytes (zeros: only its length matters here)."""
    return e.BANNER + e.measured(size, "dos") + e.report(name, bytes(size), size)


def row_output(name):
    return next(case for case in cases.CASES if case.name == name).stdout("dos")


def edited(want, progress=b"", time_line=LESS_THAN, before=None):
    """want with progress (lines and the empty line, as printed) put in before
    the first occurrence of before, and its "Less than" line replaced."""
    printed = want.replace(LESS_THAN, time_line)
    if progress:
        printed = printed.replace(before, progress + before, 1)
    return printed


ABC = row_output("abc")
MIB = run_of(b"BIG.BIN", 1048576)
TEN_MB = run_of(b"BIG.BIN", 10486360)
LARGER = row_output("override-larger")   # 20'000 bytes hashed, 65'535 expected
SAVED = row_output("result-free-name")
NO_ARGUMENTS = row_output("no-arguments")
B = b"BIG.BIN "
FIVE = b"3 s , 0 %\r\n12 s , 2 %\r\n50 s , 5 %\r\n200 s , 11 %\r\n900 s , 24 %\r\n"

# (what the row shows, the table's output, the printed output, accepted)
ROWS = [
    # The time line alone.
    ("as the table has it", ABC, ABC, True),
    ("3 bytes in 25 ticks", ABC, edited(ABC, time_line=b"1 s <===> 0 KiB/s !!!" + SLOW), True),
    ("0 KiB/s without the slow remark", ABC, edited(ABC, time_line=b"1 s <===> 0 KiB/s !!!"), False),
    ("1 MiB in 37 ticks", MIB, edited(MIB, time_line=b"2 s <===> 503 KiB/s !!!" + SLOW), True),
    ("1 MiB: 504 KiB/s in no tick count of 2 s", MIB, edited(MIB, time_line=b"2 s <===> 504 KiB/s !!!" + SLOW),
     False),
    ("1 MiB: 503 KiB/s is 2 s, not 3 s", MIB, edited(MIB, time_line=b"3 s <===> 503 KiB/s !!!" + SLOW), False),
    ("1 MiB in 25 ticks, the fewest for a time", MIB, edited(MIB, time_line=b"1 s <===> 745 KiB/s !!!" + SLOW),
     True),
    ("1 MiB in 24 ticks: too few for a time", MIB, edited(MIB, time_line=b"1 s <===> 776 KiB/s !!!" + SLOW),
     False),
    ("1 MiB in 28 ticks: 1.54 s shows as 2 s", MIB, edited(MIB, time_line=b"2 s <===> 665 KiB/s !!!" + SLOW),
     True),
    ("1 MiB in 27 ticks: 1.48 s shows as 1 s", MIB, edited(MIB, time_line=b"2 s <===> 690 KiB/s !!!" + SLOW),
     False),
    ("a leading zero in the seconds", MIB, edited(MIB, time_line=b"02 s <===> 503 KiB/s !!!" + SLOW), False),
    ("the slow remark on its own line", MIB, edited(MIB, time_line=b"2 s <===> 503 KiB/s !!!\r\n" + SLOW[1:]),
     False),
    ("1024 KiB/s without the slow remark", TEN_MB, edited(TEN_MB, time_line=b"10 s <===> 1024 KiB/s !!!"), True),
    ("a slow remark at 1024 KiB/s", TEN_MB, edited(TEN_MB, time_line=b"10 s <===> 1024 KiB/s !!!" + SLOW),
     False),
    ("1023 KiB/s with the slow remark", run_of(b"BIG.BIN", 123456789),
     edited(run_of(b"BIG.BIN", 123456789), time_line=b"118 s <===> 1023 KiB/s !!!" + SLOW), True),
    ("1023 KiB/s without the slow remark", run_of(b"BIG.BIN", 123456789),
     edited(run_of(b"BIG.BIN", 123456789), time_line=b"118 s <===> 1023 KiB/s !!!"), False),

    # Progress lines: thresholds, one per chunk, the chunk's count, the empty line.
    ("five lines, one at each threshold", MIB,
     edited(MIB, FIVE + b"\r\n", b"900 s <===> 1 KiB/s !!!" + SLOW, B), True),
    ("a sixth line", MIB, edited(MIB, FIVE + b"3600 s , 49 %\r\n\r\n", b"3600 s <===> 0 KiB/s !!!" + SLOW, B),
     False),
    ("five lines without the empty line", MIB, edited(MIB, FIVE, b"900 s <===> 1 KiB/s !!!" + SLOW, B), False),
    ("one line at 3 s", MIB, edited(MIB, b"3 s , 0 %\r\n\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B), True),
    ("a line before 46 ticks", MIB, edited(MIB, b"2 s , 0 %\r\n\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B),
     False),
    ("a line and then less than 25 ticks", MIB, edited(MIB, b"3 s , 0 %\r\n\r\n", LESS_THAN, B), False),
    ("a line later than the end", MIB,
     edited(MIB, b"12 s , 0 %\r\n12 s , 2 %\r\n\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B), False),
    ("two lines on two chunks in a row", MIB,
     edited(MIB, b"12 s , 0 %\r\n12 s , 2 %\r\n\r\n", b"12 s <===> 85 KiB/s !!!" + SLOW, B), True),
    ("a due line not printed by the next chunk", MIB,
     edited(MIB, b"12 s , 0 %\r\n12 s , 5 %\r\n\r\n", b"12 s <===> 85 KiB/s !!!" + SLOW, B), False),
    ("the seconds going back", MIB,
     edited(MIB, b"15 s , 0 %\r\n13 s , 2 %\r\n\r\n", b"15 s <===> 70 KiB/s !!!" + SLOW, B), False),
    ("the seconds staying", MIB,
     edited(MIB, b"15 s , 0 %\r\n15 s , 2 %\r\n\r\n", b"15 s <===> 70 KiB/s !!!" + SLOW, B), True),
    ("a first chunk past 50 s: three lines on three chunks", MIB,
     edited(MIB, b"60 s , 0 %\r\n60 s , 2 %\r\n60 s , 5 %\r\n\r\n", b"60 s <===> 17 KiB/s !!!" + SLOW, B), True),
    ("a first chunk past 50 s: two lines only", MIB,
     edited(MIB, b"60 s , 0 %\r\n60 s , 2 %\r\n\r\n", b"60 s <===> 17 KiB/s !!!" + SLOW, B), False),
    ("a percentage that no chunk ends at", MIB,
     edited(MIB, b"3 s , 1 %\r\n\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B), False),
    ("the line of the last chunk: whole MiB", MIB,
     edited(MIB, b"3 s , ??? , 1 MiB\r\n\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B), True),
    ("a line due after the last chunk, which is none", MIB,
     edited(MIB, b"12 s , ??? , 1 MiB\r\n\r\n", b"12 s <===> 85 KiB/s !!!" + SLOW, B), True),
    ("a line due after a chunk that was followed", MIB,
     edited(MIB, b"12 s , 74 %\r\n\r\n", b"12 s <===> 85 KiB/s !!!" + SLOW, B), False),
    ("the blank line without a progress line", MIB, edited(MIB, b"\r\n", b"5 s <===> 204 KiB/s !!!" + SLOW, B),
     False),

    # Fewer bytes than expected: the warning comes after the pass.
    ("a line before the warning", LARGER,
     edited(LARGER, b"3 s , 30 %\r\n\r\n", b"3 s <===> 7 KiB/s !!!" + SLOW, b"WARNING"), True),
    ("a line after the warning", LARGER,
     edited(LARGER, b"3 s , 30 %\r\n\r\n", b"3 s <===> 7 KiB/s !!!" + SLOW, b"DATA.BIN "), False),
    ("whole MiB while below the size expected", LARGER,
     edited(LARGER, b"3 s , ??? , 0 MiB\r\n\r\n", b"3 s <===> 7 KiB/s !!!" + SLOW, b"WARNING"), False),

    # Every other byte as the table has it.
    ("the result line after a time", SAVED, edited(SAVED, time_line=b"1 s <===> 0 KiB/s !!!" + SLOW), True),
    ("a result line changed", SAVED,
     edited(SAVED, time_line=b"1 s <===> 0 KiB/s !!!" + SLOW).replace(b"OK !", b"OK"), False),
    ("a digest changed", ABC, edited(ABC, time_line=b"1 s <===> 0 KiB/s !!!" + SLOW).replace(b"9001", b"9002"),
     False),
    ("no time line at all: exact", NO_ARGUMENTS, NO_ARGUMENTS, True),
    ("no time line at all: a byte more", NO_ARGUMENTS, NO_ARGUMENTS + b"\r\n", False),
]


def main():
    failed = 0
    for name, want, printed, accepted in ROWS:
        got = e.timed_match(want, printed)
        if got != accepted:
            failed += 1
            print("FAIL %s: %s, expected %s" % (name, "accepted" if got else "refused",
                                                "accepted" if accepted else "refused"))
        else:
            print("ok   %s" % name)
    print("%d of %d rows failed" % (failed, len(ROWS)) if failed else "all %d rows passed" % len(ROWS))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
