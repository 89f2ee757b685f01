#!/usr/bin/env python3
"""dosdigest.exe on FreeDOS in QEMU where the disk or the clock runs out:

- a result file on a full disk D: of its own (a small FAT12 disk that a
  filler takes to the last byte): the save fails, the file that the program
  made is deleted, and a second run tries the same name again;
- a run across midnight: SETTICK.COM puts the BIOS's tick count two seconds
  before its restart, and a run of some seconds must show its real time, not
  the 3,492,524,3xx s of a count taken as it stands; SETTICK reads the count
  afterwards to show that it did restart;
- result names that FreeDOS judges by its own rules (the stand-in PC and
  DOSBox judge them otherwise, docs/faults.md): a name that is a directory
  counts as taken, so the result goes to the next name; a name with a control
  byte is refused: FAILURE, no file.

    save_and_clock_freedos.py --exe dosdigest.exe [--memory jemmex]
"""
import argparse
import os
import re
import sys
import tempfile

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness.support import report

NAME = "DOSDIGST.EXE"
ABC = b"abc"
TICKS_PER_DAY = 0x1800B0
BEFORE_MIDNIGHT = 36  # ticks: about two seconds
# Hashed at FreeDOS's 2 to 3 MB/s in QEMU: a few seconds, well past midnight.
BIG = bytes(i % 251 for i in range(10486360))


def saving_problems(results, disk):
    """Two runs that save to D:\\OUT.TXT on the full disk."""
    want = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3) + e.writing(b"D:\\OUT.TXT", None, e.FAILURE)
    problems = []
    for attempt, result in zip(("first", "second"), results):
        if not e.timed_match(want, result.output or b""):
            problems.append("%s run printed %r, expected %r" % (attempt, result.output, want))
        if result.errorlevel != 0:
            problems.append("%s run: errorlevel %s" % (attempt, result.errorlevel))
    left = sorted(set(fd.disk_files(disk)) - {"FILLER.BIN"})
    if left:
        problems.append("D: holds %s after the failed saves" % left)
    return problems


def midnight_problems(set_tick, run, read_tick):
    problems = []
    if set_tick.errorlevel != 0 or read_tick.errorlevel != 0:
        problems.append("SETTICK: errorlevels %s and %s" % (set_tick.errorlevel, read_tick.errorlevel))
    count = read_tick.output.strip() if read_tick.output else b""
    if not count.isdigit() or int(count) >= TICKS_PER_DAY - BEFORE_MIDNIGHT:
        problems.append("the tick count after the run is %r: it did not pass midnight" % count)
    # All of it by the rules for the run's own elapsed time: a time of some
    # seconds and, should the run be slow, progress lines that fit it.
    want = e.BANNER + e.measured(len(BIG), "dos") + e.report(b"BIG.BIN", BIG, len(BIG))
    output = run.output or b""
    if not e.timed_match(want, output):
        problems.append("the run across midnight printed %r" % output[-400:])
    # The rules allow any time; across midnight it must still be the real one.
    seconds = [int(n) for n in re.findall(rb"\r\n(\d+) s [,<]", output)]
    if any(n > 600 for n in seconds):
        problems.append("the run across midnight took %d s by its own count" % max(seconds))
    return problems


# Result names as FreeDOS takes them: (row, arguments, files before, the
# result stage's line, the files that must be there afterwards, beside the
# ones before).
NAME_ROWS = [
    ("result-name-is-a-directory", [b"ABC.TXT", b"OUTDIR"], {"abc.txt": ABC, "outdir/": None},
     e.writing(b"OUTDIR", b"OUTDIS"), {"OUTDIS": e.result_text(b"ABC.TXT", ABC)}),
    ("output-name-with-control-bytes", [b"ABC.TXT", b"O\x02UT.TXT"], {"abc.txt": ABC},
     e.writing(b"O\x02UT.TXT", None, e.FAILURE), {}),
]


def name_problems(row, result):
    name, args, files, line, made = row
    want = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3) + line
    problems = []
    if not e.timed_match(want, result.output or b""):
        problems.append("printed %r, expected %r" % (result.output, want))
    if result.errorlevel != 0:
        problems.append("errorlevel %s" % result.errorlevel)
    expected = dict(result.before, **made)
    if result.after != expected:
        problems.append("files after: %s, expected %s" % (sorted(result.after), sorted(expected)))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    args = parser.parse_args()
    fd.files_or_skip("full disk and midnight on FreeDOS", args.memory, [fd.HOST])
    with tempfile.TemporaryDirectory(prefix="freedos-full-") as work:
        disk = os.path.join(work, "d.img")
        fd.small_disk(disk, full=True)
        settick = b"C:\\SETTICK.COM"
        runs = [fd.Run([b"ABC.TXT", b"D:\\OUT.TXT"], {"abc.txt": ABC}),
                fd.Run([b"ABC.TXT", b"D:\\OUT.TXT"], {"abc.txt": ABC}),
                fd.Run([b"%d" % (TICKS_PER_DAY - BEFORE_MIDNIGHT)], program=settick),
                fd.Run([b"BIG.BIN"], {"big.bin": BIG}),
                fd.Run([], program=settick)]
        runs += [fd.Run(args, files) for _, args, files, _, _ in NAME_ROWS]
        session = fd.Session(args.exe, NAME, args.memory, disk_d=(disk, 1), timeout=240,
                             beside={"HDPMI32.EXE": fd.shared(fd.HOST), "SETTICK.COM": fd.helper("settick")})
        outcome = session.run(runs)
        checks = [("result-on-a-full-disk-twice", saving_problems(outcome.results[:2], disk)),
                  ("run-across-midnight", midnight_problems(*outcome.results[2:5]))]
        checks += [(row[0], name_problems(row, result)) for row, result in zip(NAME_ROWS, outcome.results[5:])]
    failed = sum(report(name, problems) for name, problems in checks)
    failed += fd.report_boot(len(runs), outcome)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
