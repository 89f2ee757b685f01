#!/usr/bin/env python3
"""The break key on FreeDOS in QEMU, pressed through QEMU's monitor
(key_presses.py) during runs, one boot under JEMMEX:

  BUSY.COM, a plain real-mode program, with Ctrl+C: how DOS itself stops a
    program - "^C", then FreeCOM's "Control-Break pressed." and its question
    whether to end the batch (answered N), errorlevel 3;
  dosdigest.exe on the screen with Ctrl+C, and with Ctrl+Break: the run stops
    within its pass - "^C" on the row after the size hint, no result file,
    errorlevel 3; FreeCOM asks nothing and the batch goes on;
  dosdigest.exe with its output redirected, with Ctrl+C: the file holds what
    the run printed before the stop (the banner, the size, progress lines),
    "^C" is on the screen;
  then a run without the key, whole and with errorlevel 0, and HDPMI32.EXE
    started plainly, which ends with 2 (VCPI): the stopped runs left no host
    behind;
  BREAKPL.COM, which presses Ctrl+C (into the BIOS's keyboard buffer) and
    Ctrl+Break (interrupt 1Bh) itself, then asks DOS: its interrupt 23h is
    called for both, the control for the same probe in DOSBox, which calls
    it for neither (tests/dos_exe/full_disk_dosbox.py);
  type-ahead, as the manual says: a key typed during the pass, then Ctrl+C:
    DOS looks only at the first key waiting, so the run goes on to its end
    and saves its result (errorlevel 0); a key, then Ctrl+Break: stopped as
    without the key.

    break_freedos.py --exe dosdigest.exe
"""
import argparse
import re
import sys
import time

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness.support import report
from tests.freedos.key_presses import Monitor

NAME = "DOSDIGST.EXE"
SCREEN = b"C:\\SCREEN.COM"
BIG = 40 << 20  # about 17 s of hashing at FreeDOS's speed in QEMU
BIG_SIZE_LINE = b"GetFileSizeEx -> 41'943'040 = $0280'0000 = 40 MiB"
HINT = e.HINT.rstrip(b"\r\n")
PROGRESS = re.compile(rb"^(\d+ s , \d+ %\r\n)*$")
ABC = b"abc"
VCPI_MODE = 2  # HDPMI32 started plainly under JEMMEX, with no host resident
# Each wait for the screen, from QEMU's start: a boot on a loaded machine with
# two of the BIOS's 32 s IDE stalls took 137 s.
SECONDS = 150


def painted(rows):
    return len(rows) == fd.SCREEN_ROWS and all(r == b"." * fd.SCREEN_COLUMNS for r in rows)


def keys(said):
    """What the monitor does, run by run; each step's outcome goes into said."""
    def during(path):
        monitor = Monitor(path)
        try:
            said.append(("BUSY shown", monitor.wait_for(b"BUSY", SECONDS)))
            time.sleep(0.5)
            monitor.press("ctrl-c")
            said.append(("FreeCOM asked", monitor.wait_for(b"Terminate batch", SECONDS)))
            time.sleep(0.3)
            monitor.press("n")
            for key in ("ctrl-c", "ctrl-pause"):
                said.append(("screen painted", wait_until(monitor, painted)))
                said.append(("pass under way", monitor.wait_for(HINT, SECONDS)))
                time.sleep(1)
                monitor.press(key)
            said.append(("screen painted", wait_until(monitor, painted)))
            time.sleep(6)  # redirected: nothing shows that the pass began
            monitor.press("ctrl-c")
            for key in ("ctrl-c", "ctrl-pause"):
                said.append(("screen painted", wait_until(monitor, painted)))
                said.append(("pass under way", monitor.wait_for(HINT, SECONDS)))
                time.sleep(1)
                monitor.press("x")
                time.sleep(0.3)
                monitor.press(key)
        except OSError as error:
            said.append(("monitor: %s" % error, False))
        finally:
            monitor.close()
    return during


def wait_until(monitor, test):
    end = time.monotonic() + SECONDS
    while time.monotonic() < end:
        if test(monitor.screen()):
            return True
        time.sleep(0.1)
    return False


def lines(result):
    return fd.screen_lines(result.after.get("SCREEN.BIN", b""))


def stopped_on_screen(rows):
    """The problems of a dosdigest screen stopped in its pass: "^C" two rows
    below the hint (an empty row of paint between), nothing after it."""
    problems = []
    at = [i for i, row in enumerate(rows) if row.startswith(HINT)]
    if len(at) != 1:
        return ["the size hint is not on the screen once: %r" % rows]
    below = rows[at[0] + 2] if at[0] + 2 < len(rows) else b""
    if not below.startswith(b"^C"):
        problems.append("no ^C on the row after the hint: %r" % rows[at[0]:])
    if any(b"Terminate batch" in row or b"Control-Break" in row for row in rows):
        problems.append("FreeCOM spoke of the break: %r" % rows)
    if any(b"Writing result" in row or b"Time <===>" in row for row in rows):
        problems.append("the run went on past the stop: %r" % rows)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    fd.files_or_skip("the break key on FreeDOS", fd.DEFAULT_MEMORY, [fd.HOST])
    big = [b"C:\\BIG.BIN", b"OUT.TXT"]
    runs = [
        fd.Run([], program=b"C:\\BUSY.COM", screen=True),
        fd.screen_dump_run(),
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run(big, screen=True),
        fd.screen_dump_run(),
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run(big, screen=True),
        fd.screen_dump_run(),
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run(big),
        fd.screen_dump_run(),
        fd.Run([b"ABC.TXT"], {"abc.txt": ABC}),
        fd.Run([], program=b"C:\\HDPMI32.EXE"),
        fd.Run([b"C"], program=b"C:\\BREAKPL.COM"),
        fd.Run([b"B"], program=b"C:\\BREAKPL.COM"),
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run(big, screen=True),
        fd.screen_dump_run(),
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run(big, screen=True),
        fd.screen_dump_run(),
    ]
    said = []
    session = fd.Session(args.exe, NAME, fd.DEFAULT_MEMORY, during=keys(said), timeout=280,
                         beside={"HDPMI32.EXE": fd.shared(fd.HOST), "SCREEN.COM": fd.helper("screen"),
                                 "BUSY.COM": fd.helper("busy"), "BREAKPL.COM": fd.helper("breakpl"),
                                 "BIG.BIN": bytes(BIG)})
    outcome = session.run(runs)
    r = outcome.results

    checks = []
    busy = lines(r[1])
    shown = [row for row in busy if row]
    tail = shown[shown.index(b"BUSY"):] if b"BUSY" in shown else shown
    checks.append(("BUSY.COM stopped by DOS: ^C, FreeCOM's question, errorlevel 3",
                   ([] if r[0].errorlevel == 3 else ["errorlevel %s" % r[0].errorlevel])
                   + ([] if tail[:4] == [b"BUSY", b"^C", b"Control-Break pressed.",
                                          b"Terminate batch file 'C:\\RUN.BAT' (Yes/No/All) ?"]
                      else ["the screen: %r" % shown])))
    for name, run, dump in (("Ctrl+C", r[3], r[4]), ("Ctrl+Break", r[6], r[7])):
        problems = [] if run.errorlevel == 3 else ["errorlevel %s" % run.errorlevel]
        if "OUT.TXT" in run.after:
            problems.append("a result file was made")
        checks.append(("dosdigest on the screen stopped by %s" % name, problems + stopped_on_screen(lines(dump))))
    redirected = r[9]
    problems = [] if redirected.errorlevel == 3 else ["errorlevel %s" % redirected.errorlevel]
    if "OUT.TXT" in redirected.after:
        problems.append("a result file was made")
    start = e.BANNER + BIG_SIZE_LINE + b"\r\n\r\n" + e.HINT + b"\r\n"
    output = redirected.output or b""
    if not (output.startswith(start) and PROGRESS.match(output[len(start):])):
        problems.append("its output: %r" % output)
    if not any(row.startswith(b"^C") for row in lines(r[10])):
        problems.append("no ^C on the screen: %r" % lines(r[10]))
    checks.append(("dosdigest redirected, stopped by Ctrl+C", problems))
    whole = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)
    checks.append(("a run without the key after the stops",
                   ([] if r[11].errorlevel == 0 else ["errorlevel %s" % r[11].errorlevel])
                   + ([] if r[11].output == whole else ["its output: %r" % r[11].output])))
    checks.append(("no host left behind: HDPMI32 plainly ends with 2",
                   [] if r[12].errorlevel == VCPI_MODE else ["errorlevel %s" % r[12].errorlevel]))

    for key, probe in (("Ctrl+C", r[13]), ("Ctrl+Break", r[14])):
        checks.append(("DOS calls BREAKPL.COM's interrupt 23h for %s" % key,
                       [] if (probe.output, probe.errorlevel) == (b"BREAK SEEN\r\n", 5)
                       else ["printed %r, errorlevel %s" % (probe.output, probe.errorlevel)]))
    ahead = r[16]
    problems = [] if ahead.errorlevel == 0 else ["errorlevel %s" % ahead.errorlevel]
    whole_result = b"C:\\BIG.BIN " + BIG_SIZE_LINE.split(b"-> ")[1] + b"\r\n" + e.digest_text(bytes(BIG)) + b"\r\n"
    if ahead.after.get("OUT.TXT") != whole_result:
        problems.append("no whole result file: %r" % sorted(ahead.after))
    if not any(row.startswith(b'Writing result to file: "OUT.TXT" ... OK !') for row in lines(r[17])):
        problems.append("the screen: %r" % lines(r[17]))
    checks.append(("a key typed ahead hides Ctrl+C: the run goes to its end", problems))
    ahead = r[19]
    problems = [] if ahead.errorlevel == 3 else ["errorlevel %s" % ahead.errorlevel]
    if "OUT.TXT" in ahead.after:
        problems.append("a result file was made")
    checks.append(("a key typed ahead, then Ctrl+Break: stopped", problems + stopped_on_screen(lines(r[20]))))

    failed = sum(report(name, problems) for name, problems in checks)
    for step, ok in said:
        if not ok:
            print("     (the monitor: %s did not happen)" % step)
    failed += fd.report_boot(len(runs), outcome)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
