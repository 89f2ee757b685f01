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
  dosdigest.exe with a 4 MiB response file of blanks before its names, with
    Ctrl+C 2 s in, while it still gathers its arguments (no banner yet): the
    run stops at its first read - errorlevel 3, no result file.

With --at-start, the key at every moment of a start instead: the command
typed at the shell's prompt (key_presses.py), Ctrl+C pressed at delays
after its Enter that cover the start from the shell's EXEC through the
loader, the host's start and the switch to the pass's first read, several
trials at each, in six boots side by side: under JEMMEX, HIMEMX and none,
each with HDPMI32.EXE beside the program (the loader starts it) and with it
resident (HDPMI32 -r first). Each trial must give the prompt back with
errorlevel 3 and no result file, and a plain run after it must be whole
with errorlevel 0; a machine that halts, or a trial that the key did not
stop, fails - unless BREAKAT.COM (W, typed before the command) saw the key
come in and go before the program's first DOS call, which makes it the
shell's (noted). --long runs more trials at finer steps (by hand, label long).

    break_freedos.py --exe dosdigest.exe [--at-start [--long]]
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import threading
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
# What the plain run of C:\\ABC.TXT after a stopped one must print.
PLAIN_RUN = e.BANNER + e.measured(3, "dos") + e.report(b"C:\\ABC.TXT", ABC, 3)
BANNER_ROW = e.BANNER.split(b"\r\n")[1]
# Blanks that take seconds to gather, then the names; 8 MiB of them would not
# fit this machine's 32 MiB beside the host (the run ends with 1, Out of memory).
# The key goes in RESPONSE_KEY_SECONDS after the screen was painted (just
# before the shell's EXEC of the program): room for the EXEC, the loader and
# the host's start on a held-back guest (pressed 1 s in, a loaded CI run saw
# the run saved and the batch stopped, as when the shell has the key), short
# of the gathering's end, which the banner would show.
RESPONSE_FILE = b" " * (4 << 20) + b"ABC.TXT OUT.TXT\r\n"
RESPONSE_KEY_SECONDS = 2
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
            said.append(("FreeCOM asked", monitor.wait_for(fd.BATCH_QUESTION, SECONDS)))
            said.append(("FreeCOM took the answer", monitor.answer(fd.BATCH_QUESTION, "n") > 0))
            for key in ("ctrl-c", "ctrl-pause"):
                said.append(("screen painted", wait_until(monitor, painted)))
                said.append(("pass under way", monitor.wait_for(HINT, SECONDS)))
                time.sleep(1)
                monitor.press(key)
            said.append(("screen painted", wait_until(monitor, painted)))
            time.sleep(6)  # redirected: nothing shows that the pass began
            monitor.press("ctrl-c")
            said.append(("screen painted", wait_until(monitor, painted)))
            time.sleep(RESPONSE_KEY_SECONDS)
            said.append(("arguments still gathered", not any(BANNER_ROW in row for row in monitor.screen())))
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
    if any(fd.BATCH_QUESTION in row or b"Control-Break" in row for row in rows):
        problems.append("FreeCOM spoke of the break: %r" % rows)
    if any(b"Writing result" in row or b"Time <===>" in row for row in rows):
        problems.append("the run went on past the stop: %r" % rows)
    return problems


# The key at the start: seconds from the command's Enter to Ctrl+C. For the
# first few hundredths the key falls to the shell itself, before the program's
# first instruction: FreeCOM 0.82pl3 then loses it or halts the machine
# ("Cannot terminate permanent FreeCOM instance"), with a plain 57-byte
# BUSY.COM typed the same way too (measured: halted in 3 of 6 boots at 0 to
# 0.01 s, lost in the others), so the steps begin at 0.06 s, where the loader
# runs (measured: from 0.04 s every trial stopped). A loader whose handler
# notes nothing fails at 0.06 to 0.10 s with the host beside (the loader,
# HDPMI32's own start, the switch) and at 0.06 s with it resident; the pass
# over 8 MiB then takes about 2 s, so the last steps land in the pass, which
# stops it too.
START_DELAYS = (0.06, 0.08, 0.1, 0.12, 0.14, 0.17, 0.2, 0.25, 0.3, 0.4)
START_TRIALS = 2
LONG_DELAYS = tuple(round(0.01 * step, 2) for step in range(5, 46))
LONG_TRIALS = 4
START_BIG = 8 << 20
START_COMMAND = "C:\\DOSDIGST.EXE C:\\BIG.BIN C:\\OUT.TXT"
# Typed before each trial's command: BREAKAT.COM then notes, counting DOS
# calls from the command's EXEC (call 0), before which call the typed Ctrl+C
# came in and the first at which it waited. One that came in before call 1
# and never waited at a call was taken inside the EXEC or before it, while
# the shell was still the running program: the shell's to take or lose, as
# it is to a key typed before Enter (measured: FreeCOM loses it, "^C" right
# after the command line, and the run goes on).
WATCH_COMMAND = "C:\\BREAKAT.COM W"
ARRIVAL = re.compile(r"ARRIVED BEFORE CALL (\d+); (.*)")


def shell_took_it(watched):
    """True when BREAKAT S's words after W say the shell had the key."""
    arrival = ARRIVAL.fullmatch(watched)
    return bool(arrival) and int(arrival.group(1)) <= 1 and arrival.group(2).startswith("NO KEY")


# After each trial, typed as "C:\AFTER nnn": the stopped run's errorlevel, its
# result file if it made one, then a plain run and its errorlevel.
AFTER_BAT = b"\r\n".join([
    b"@ECHO OFF",
    b">\\O\\K%1.RC ECHO %ERRORLEVEL%",
    b">\\O\\W%1.OUT C:\\BREAKAT.COM S",
    b"IF EXIST C:\\OUT.TXT COPY C:\\OUT.TXT \\O\\K%1.MAD",  # not ECHO >: FreeCOM makes the file whatever IF says
    b"IF EXIST C:\\OUT.TXT DEL C:\\OUT.TXT",
    b">\\O\\N%1.OUT C:\\DOSDIGST.EXE C:\\ABC.TXT",
    b">\\O\\N%1.RC ECHO %ERRORLEVEL%",
    b"ECHO DONE %1",
]) + b"\r\n"
# Each wait for the prompt within a boot (a run over 8 MiB takes about 1 s).
PROMPT_SECONDS = 60


def wait_for_prompt(monitor, seconds=PROMPT_SECONDS):
    """True once the prompt is back; False after seconds or when the machine halted."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rows = monitor.screen()
        if any(fd.HALTED in row for row in rows):
            return False
        if monitor.at_prompt():
            return True
        time.sleep(0.05)
    return False


def typed_trials(schedule, said, screens, ticks):
    """The monitor's part of a boot at the prompt: per trial, the command
    typed, Enter, Ctrl+C after the trial's delay, then C:\\AFTER nnn. said
    gets (trial, what failed, the screen) for each trial that went wrong and
    "done" once the last command is typed; screens the screen of each trial
    when its prompt was back; ticks the guest's timer ticks from just before
    Enter to just after the key (a guest held back by a loaded machine shows
    fewer than the delay's)."""
    def during(path):
        monitor = Monitor(path)
        try:
            if not wait_for_prompt(monitor, SECONDS):
                said.append((None, "no prompt after the boot", monitor.screen()))
                return
            for index, delay in enumerate(schedule):
                monitor.type(WATCH_COMMAND)
                monitor.typed_shown(WATCH_COMMAND.encode())
                monitor.press("ret 10")
                if not wait_for_prompt(monitor):
                    said.append((index, "no prompt after BREAKAT W", monitor.screen()))
                    monitor.command("quit")
                    return
                # Enter only once the command shows: keys typed are played one
                # after another, so a press queued behind them would come late.
                monitor.type(START_COMMAND)
                if not monitor.typed_shown(START_COMMAND.encode()):
                    said.append((index, "the command typed did not show", monitor.screen()))
                    monitor.command("quit")
                    return
                before = monitor.ticks()
                monitor.press("ret 10")
                time.sleep(delay)
                monitor.press("ctrl-c 10")
                ticks[index] = monitor.ticks() - before
                if not wait_for_prompt(monitor):
                    said.append((index, "no prompt after the key", monitor.screen()))
                    monitor.command("quit")
                    return
                screens[index] = monitor.screen()
                after = "C:\\AFTER %03d" % index
                monitor.type(after)
                monitor.typed_shown(after.encode())
                monitor.press("ret 10")
                if not (monitor.wait_for(b"DONE %03d" % index, PROMPT_SECONDS) and wait_for_prompt(monitor)):
                    said.append((index, "no prompt after the plain run", monitor.screen()))
                    monitor.command("quit")
                    return
            monitor.type("C:\\QEXIT.COM Z\r")
            said.append((None, "done", []))
        except OSError as error:
            said.append((None, "the monitor: %s" % error, []))
        finally:
            monitor.close()
    return during


def start_sweep(exe, long_sweep):
    """The key at every moment of a start, in six boots side by side; the
    number of failed checks."""
    delays, trials = (LONG_DELAYS, LONG_TRIALS) if long_sweep else (START_DELAYS, START_TRIALS)
    schedule = [delay for delay in delays for _ in range(trials)]
    setups = [(memory, resident) for memory in ("jemmex", "himemx", "none") for resident in (False, True)]
    for memory, _ in setups:
        fd.files_or_skip("the break key at the start on FreeDOS", memory, [fd.HOST])
    outcomes = {}
    work = tempfile.mkdtemp(prefix="break-at-start-")

    def boot(memory, resident):
        said, screens, ticks = [], {}, {}
        session = fd.Session(exe, NAME, memory,
                             start=[b"C:\\BREAKAT.COM I"] + ([b"C:\\HDPMI32.EXE -r"] if resident else []),
                             during=typed_trials(schedule, said, screens, ticks), prompt=True,
                             work=os.path.join(work, "%s-%d" % (memory, resident)),
                             timeout=(SECONDS + 8 * len(schedule)) * fd.SLOWER,
                             beside={"HDPMI32.EXE": fd.shared(fd.HOST), "AFTER.BAT": AFTER_BAT,
                                     "BREAKAT.COM": fd.helper("breakat"), "ABC.TXT": ABC,
                                     "BIG.BIN": bytes(START_BIG)})
        outcomes[memory, resident] = (session.run([]), said, screens, ticks)

    threads = [threading.Thread(target=boot, args=setup) for setup in setups]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    failed = 0
    for memory, resident in setups:
        outcome, said, screens, ticks = outcomes[memory, resident]
        setup = "%s, host %s" % (memory, "resident" if resident else "beside, started by the loader")
        stuck = {index: (what, rows) for index, what, rows in said if index is not None}
        shells = []  # the trials whose key the shell had before the program's first call
        for delay in delays:
            problems = []
            for index in [i for i, d in enumerate(schedule) if d == delay]:
                failures = len(problems)
                if index in stuck:
                    what, rows = stuck[index]
                    problems.append("trial %d: %s; the screen: %r" % (index, what, [r for r in rows if r]))
                    problems += guest_side(index, ticks, rows)
                    continue
                folder = os.path.join(outcome.drive, "O")
                watched = read_text(os.path.join(folder, "W%03d.OUT" % index))
                if shell_took_it(watched):
                    shells.append(index)  # FreeCOM's window: it takes or loses the key
                else:
                    level = read_number(os.path.join(folder, "K%03d.RC" % index))
                    if level != 3:
                        problems.append("trial %d: errorlevel %s" % (index, level))
                    if os.path.exists(os.path.join(folder, "K%03d.MAD" % index)):
                        problems.append("trial %d: a result file was made" % index)
                plain = os.path.join(folder, "N%03d.OUT" % index)
                output = open(plain, "rb").read() if os.path.exists(plain) else None
                plain_level = read_number(os.path.join(folder, "N%03d.RC" % index))
                if output != PLAIN_RUN or plain_level != 0:
                    problems.append("trial %d: the plain run after it gave errorlevel %s, %r"
                                    % (index, plain_level, output))
                if len(problems) > failures and index in screens:
                    problems.append("trial %d: the screen: %r" % (index, shown_since_command(screens[index])))
                if len(problems) > failures:
                    problems.append("trial %d: BREAKAT S said %r" % (index, watched))
                    problems += guest_side(index, ticks, screens.get(index, []))
            failed += report("%s: Ctrl+C %.2f s after Enter, %d trials: the prompt back, errorlevel 3, "
                             "no result file, a plain run after it" % (setup, delay, trials), problems)
        if shells:
            print("     (%s: the key came in and went before the program's first call, the shell's to take, "
                  "in trial(s) %s)" % (setup, ", ".join("%d (%.2f s)" % (i, schedule[i]) for i in shells)))
        for index, what, rows in said:
            if index is None and what != "done":
                print("     (the monitor: %s; the screen: %r)" % (what, [r for r in rows if r]))
        failed += fd.report_boot(len(schedule), outcome)
    shutil.rmtree(work, ignore_errors=True)
    return failed


def guest_side(index, ticks, rows):
    """What a failed trial says of the guest: its timer ticks from Enter to
    the key and, when "^C" comes straight after the command, that the shell
    found the key first (under BREAK OFF nothing of the loader, the host or
    the start-up looks for it before the first read, which prints "^C"
    after the size hint: break_calls_freedos.py's log)."""
    said = []
    if index in ticks:
        said.append("trial %d: %d timer ticks in the guest from Enter to the key" % (index, ticks[index]))
    shown = shown_since_command(rows)
    if len(shown) > 1 and shown[0].startswith(b"C:\\>C:\\DOSDIGST.EXE") and shown[1].startswith(b"^C"):
        said.append("trial %d: the shell found the key first (^C before the banner): the guest was behind" % index)
    return said


def shown_since_command(rows):
    """The rows from the last typed command on."""
    typed = [i for i, row in enumerate(rows) if row.startswith(b"C:\\>C:\\DOSDIGST.EXE")]
    return [row for row in rows[typed[-1] if typed else 0:] if row]


def read_text(path):
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("latin-1").strip()


def read_number(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        said = f.read().strip()
    return int(said) if said.isdigit() else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--at-start", action="store_true", help="the key at every moment of a start")
    parser.add_argument("--long", action="store_true", help="with --at-start: more trials, finer steps")
    args = parser.parse_args()
    if args.at_start:
        return 1 if start_sweep(args.exe, args.long) else 0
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
        fd.Run([b"PAINT", b"0"], program=SCREEN),
        fd.Run([b"@ARGS.RSP"], {"ARGS.RSP": RESPONSE_FILE, "ABC.TXT": ABC}, screen=True),
        fd.screen_dump_run(),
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
    gathering = r[14]
    problems = [] if gathering.errorlevel == 3 else ["errorlevel %s" % gathering.errorlevel]
    if "OUT.TXT" in gathering.after:
        problems.append("a result file was made")
    shown = [row for row in lines(r[15]) if row and row != b"." * fd.SCREEN_COLUMNS]
    if not any(row.startswith(b"^C") for row in shown) or any(b"Time <===>" in row for row in shown):
        problems.append("the screen: %r" % shown)
    checks.append(("dosdigest stopped by Ctrl+C while it reads a 4 MiB response file", problems))

    for key, probe in (("Ctrl+C", r[16]), ("Ctrl+Break", r[17])):
        checks.append(("DOS calls BREAKPL.COM's interrupt 23h for %s" % key,
                       [] if (probe.output, probe.errorlevel) == (b"BREAK SEEN\r\n", 5)
                       else ["printed %r, errorlevel %s" % (probe.output, probe.errorlevel)]))
    ahead = r[19]
    problems = [] if ahead.errorlevel == 0 else ["errorlevel %s" % ahead.errorlevel]
    whole_result = b"C:\\BIG.BIN " + BIG_SIZE_LINE.split(b"-> ")[1] + b"\r\n" + e.digest_text(bytes(BIG)) + b"\r\n"
    if ahead.after.get("OUT.TXT") != whole_result:
        problems.append("no whole result file: %r" % sorted(ahead.after))
    if not any(row.startswith(b'Writing result to file: "OUT.TXT" ... OK !') for row in lines(r[20])):
        problems.append("the screen: %r" % lines(r[20]))
    checks.append(("a key typed ahead hides Ctrl+C: the run goes to its end", problems))
    ahead = r[22]
    problems = [] if ahead.errorlevel == 3 else ["errorlevel %s" % ahead.errorlevel]
    if "OUT.TXT" in ahead.after:
        problems.append("a result file was made")
    checks.append(("a key typed ahead, then Ctrl+Break: stopped", problems + stopped_on_screen(lines(r[23]))))

    failed = sum(report(name, problems) for name, problems in checks)
    for step, ok in said:
        if not ok:
            print("     (the monitor: %s did not happen)" % step)
    failed += fd.report_boot(len(runs), outcome)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
