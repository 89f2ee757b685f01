#!/usr/bin/env python3
"""The break key at each DOS call of a run, on FreeDOS in QEMU. DOS finds
the key only inside its own calls, so a key pressed at any moment is, for
DOS, a key pressed just before one of them; BREAKAT.COM, resident in front
of interrupt 21h, presses it there, call by call, where a key typed through
QEMU's monitor lands only by chance (break_freedos.py --at-start).

In each setup (JEMMEX, HIMEMX, none; HDPMI32.EXE beside the program, which
the loader then starts, or resident), one boot first logs the DOS calls of a
run of C:\\ABC.TXT OUT.TXT - the shell's EXEC is call 0, then the loader's
calls, the host's start, the switch, the start-up's, the reads, the result
file's, to the program's end (4Ch) - twice, and the two logs must agree.
Then, under BREAK ON (DOS looks for the key at every call) Ctrl+C and under
BREAK OFF (DOS looks only where it must) Ctrl+Break, side by side, just
before each call from 1 to the end, one trial a call. Up to the program's
last check for the key (21h/0Bh before each read) the run must end with
errorlevel 3 and no result file, after it whole with its result file; the
key must have gone where the log says; a plain run after each trial must be
whole with errorlevel 0; FreeCOM may ask to end the batch only for a key
that the program's last calls left to it, and must never halt. --every-key
gives both keys under each setting.

Call 0, the shell's own EXEC, is FreeCOM's: what a key there does is shown
as measured (SHELL_WINDOW) and not held against the program.

    python3 -m tests.freedos.break_calls_freedos --exe dosdigest.exe [--memory M ...]
        [--resident yes|no ...] [--break ON|OFF ...] [--every-key] [--work DIR]
"""
import argparse
import collections
import os
import struct
import sys
import tempfile
import threading
import time
from dataclasses import dataclass

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness.support import report
from tests.freedos.break_freedos import ABC, PLAIN_RUN
from tests.freedos.key_presses import Monitor

NAME = "DOSDIGST.EXE"
PROBE = b"C:\\BREAKAT.COM"
RUN = [b"C:\\ABC.TXT", b"OUT.TXT"]  # a run whose calls are few, the result file's among them
RESULT = e.result_text(RUN[0], ABC)
CHECK = 0x0B  # the program asks DOS for the input status before each read
END = 0x4C
ENTRY = struct.Struct("<5H")  # AX, BX, CX, the caller's IP and CS
# The keys, as BREAKAT.COM names them, and the names shown.
KEYS = ((b"C", "Ctrl+C"), (b"B", "Ctrl+Break"))
BREAK_SETTINGS = (b"ON", b"OFF")
RUNS_PER_TRIAL = 5
DEFAULT_SETUP = ("jemmex", False)  # where FreeCOM's own window is measured


@dataclass
class Call:
    ax: int
    bx: int
    cx: int
    caller: str  # segment:offset

    @property
    def function(self):
        return self.ax >> 8


def parse_log(data):
    """The calls of BREAKAT D's output, or None when it is not one."""
    if not data or len(data) < 2:
        return None
    count = struct.unpack_from("<H", data)[0]
    if len(data) != 2 + count * ENTRY.size:
        return None
    calls = []
    for index in range(count):
        ax, bx, cx, ip, cs = ENTRY.unpack_from(data, 2 + index * ENTRY.size)
        calls.append(Call(ax, bx, cx, "%04X:%04X" % (cs, ip)))
    return calls


def run_calls(calls):
    """The calls of a run, from the shell's EXEC to the program's end (4Ch)."""
    ends = [i for i, c in enumerate(calls) if c.function == END and i > 0]
    return calls[:ends[0] + 1] if ends else None


def last_check(calls):
    """The index of the program's last check for the key, or None."""
    checks = [i for i, c in enumerate(calls) if c.function == CHECK]
    return checks[-1] if checks else None


def describe(calls, index):
    call = calls[index]
    return "call %d (%02Xh from %s)" % (index, call.function, call.caller)


def beside():
    return {"HDPMI32.EXE": fd.shared(fd.HOST), "BREAKAT.COM": fd.helper("breakat"),
            "ABC.TXT": ABC}


def first_commands(resident, setting=b"ON"):
    return [PROBE + b" I", b"BREAK " + setting] + ([b"C:\\HDPMI32.EXE -r"] if resident else [])


def logged_run(exe, memory, resident, work):
    """The calls of a run as logged twice in one boot; (calls, problems)."""
    runs = []
    for _ in range(2):
        runs += [fd.Run([b"L"], program=PROBE), fd.Run(RUN, screen=True), fd.Run([b"D"], program=PROBE)]
    outcome = fd.Session(exe, NAME, memory, start=first_commands(resident), beside=beside(),
                         work=os.path.join(work, "log")).run(runs)
    problems = [] if outcome.problem is None else ["the boot: %s" % outcome.problem]
    logs = [run_calls(parse_log(outcome.results[i].output) or []) for i in (2, 5)]
    if logs[0] is None or logs[1] is None or last_check(logs[0]) is None:
        return None, problems + ["no log of a run with a check for the key: %r" % [len(parse_log(
            outcome.results[i].output) or []) for i in (2, 5)]]
    if [c.function for c in logs[0]] != [c.function for c in logs[1]]:
        problems.append("the two runs made other calls: %r / %r"
                        % ([c.function for c in logs[0]], [c.function for c in logs[1]]))
    for index, run in enumerate(outcome.results):
        if run.errorlevel != 0:
            problems.append("log run %d: errorlevel %s" % (index, run.errorlevel))
    return logs[0], problems


MARK = b"TRIAL"  # each trial's first line on the screen, so a question names its trial


def marked_trial(rows, row):
    """The trial whose mark is the last one above row, or None."""
    marks = [r.split() for r in rows[:row] if r.startswith(MARK + b" ")]
    return int(marks[-1][1]) if marks and marks[-1][1].isdigit() else None


def watch(seen):
    """The monitor's part of a sweep's boot: answers each of FreeCOM's
    questions to end the batch with N, noting ("asked", trial, screen,
    presses) once per question, and ends QEMU when FreeCOM halted."""
    def during(path):
        monitor = Monitor(path)
        try:
            while True:
                rows = monitor.screen()
                if any(fd.HALTED in row for row in rows):
                    seen.append(("halted", [row for row in rows if row]))
                    monitor.command("quit")
                    return
                waiting = monitor.waiting_at(fd.BATCH_QUESTION)
                if waiting is not None:
                    rows, (row, _) = waiting
                    presses = monitor.answer(fd.BATCH_QUESTION, "n", seconds=0)
                    seen.append(("asked", marked_trial(rows, row), [r for r in rows if r], presses))
                time.sleep(0.3)
        except OSError:
            return  # QEMU ended
        finally:
            monitor.close()
    return during


def trial_runs(number, key, index):
    return [fd.Run([MARK, b"%d" % number], program=b"ECHO", screen=True),
            fd.Run([key, b"%d" % index], program=PROBE), fd.Run(RUN, screen=True),
            fd.Run([b"S"], program=PROBE), fd.Run([b"C:\\ABC.TXT"])]


def sweep(exe, memory, resident, setting, calls, work, indexes=None, keys=KEYS, name="all"):
    """One boot: each key before each call of the run (by default every one
    from 1 on), under BREAK setting; its folder in work is named after the
    setting and name. (problems by trial and under "boot", the watcher's
    halts, the trials whose key was left to the shell, FreeCOM's questions
    as (trial, screen, presses))."""
    indexes = range(1, len(calls)) if indexes is None else indexes
    trials = [(key, index) for index in indexes for key, _ in keys]
    runs = [run for number, (key, index) in enumerate(trials) for run in trial_runs(number, key, index)]
    seen = []
    session = fd.Session(exe, NAME, memory, start=first_commands(resident, setting), beside=beside(),
                         during=watch(seen), work=os.path.join(work, "%s-%s" % (setting.decode(), name)),
                         timeout=(120 + 2 * len(runs)) * fd.SLOWER)
    outcome = session.run(runs)
    asked = [entry[1:] for entry in seen if entry[0] == "asked"]
    asked_after = collections.Counter(trial for trial, _, _ in asked)
    problems = {}
    left = []  # the trials whose key was left to the shell
    for number, (key, index) in enumerate(trials):
        _, armed, run, said, plain = outcome.results[number * RUNS_PER_TRIAL:(number + 1) * RUNS_PER_TRIAL]
        found = []
        if armed.errorlevel is None:
            found.append("not reached (the boot ended before it)")
        elif index <= (last_check(calls) or 0):
            if run.errorlevel != 3:
                found.append("errorlevel %s" % run.errorlevel)
            if "OUT.TXT" in run.after:
                found.append("a result file was made")
        else:
            if run.errorlevel != 0 or run.after.get("OUT.TXT") != RESULT:
                found.append("errorlevel %s, the result file %r" % (run.errorlevel, run.after.get("OUT.TXT")))
        if armed.errorlevel is not None:
            placed = (said.output or b"").decode("latin-1").split() + [""] * 4
            # A key that the program's calls after its last check did not find
            # stays for the shell, which asks whether to end the batch (answered
            # N, which takes BREAKAT S's line): one question then, else none.
            shell_had_it = not said.output and index > (last_check(calls) or 0)
            if shell_had_it:
                left.append((key, index))
            elif placed[:3] != ["KEY", "AT", "%05d" % index] or placed[3][:5] != "AX=%02X" % calls[index].function:
                found.append("the key went elsewhere: %r" % said.output)
            if asked_after[number] != int(shell_had_it):
                found.append("FreeCOM asked %d times to end the batch after it" % asked_after[number])
            if plain.output != PLAIN_RUN or plain.errorlevel != 0:
                found.append("the plain run after it gave errorlevel %s, %r" % (plain.errorlevel, plain.output))
        problems[key, index] = found
    strays = [trial for trial in asked_after if trial not in range(len(trials))]
    if strays:
        problems["boot"] = ["FreeCOM asked to end the batch with no trial's mark above it: %r"
                            % [rows[-6:] for trial, rows, _ in asked if trial in strays]]
    halted = any(entry[0] == "halted" for entry in seen)
    if outcome.problem and not halted:
        problems.setdefault("boot", []).append(outcome.problem)
    return problems, [entry for entry in seen if entry[0] != "asked"], left, asked


def setup_name(memory, resident):
    return "%s, host %s" % (memory, "resident" if resident else "beside, started by the loader")


def gather(exe, memory, resident, keys_of, work):
    """A setup's boots: the log, then a sweep under each BREAK setting, side
    by side, with the keys keys_of gives for it."""
    calls, problems = logged_run(exe, memory, resident, work)
    sweeps = {}
    if calls is not None:
        def run(setting):
            sweeps[setting] = sweep(exe, memory, resident, setting, calls, work, keys=keys_of[setting])
        threads = [threading.Thread(target=run, args=(setting,)) for setting in keys_of]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    return calls, problems, {setting: sweeps[setting] for setting in keys_of if setting in sweeps}, keys_of


def report_setup(memory, resident, gathered):
    """Prints a setup's checks; the number that failed."""
    calls, problems, sweeps, keys_of = gathered
    name = setup_name(memory, resident)
    failed = report("%s: a run's DOS calls logged twice, the same%s"
                    % (name, " (%d to its end)" % len(calls) if calls else ""), problems)
    for setting, (problems, seen, left, asked) in sweeps.items():
        for what, rows in seen:
            print("     (BREAK %s: FreeCOM %s; the screen: %r)" % (setting.decode(), what, rows[-6:]))
        if left:
            print("     (BREAK %s: the key left to the shell after the program's last check, which asked to "
                  "end the batch: %s; the screen: %r)" % (setting.decode(), ", ".join(
                      "%s at call %d" % (dict(KEYS)[key], index) for key, index in left), asked[-1][1][-4:] if asked else None))
        again = [trial for trial, _, presses in asked if presses > 1]
        if again:
            print("     (BREAK %s: FreeCOM's answer pressed again, the first N lost, after trial(s) %s)"
                  % (setting.decode(), ", ".join(str(t) for t in again)))
        for key, label in keys_of[setting]:
            found = ["%s: %s" % (describe(calls, index), "; ".join(problems[key, index]))
                     for index in range(1, len(calls)) if problems[key, index]]
            found += ["the boot: %s" % p for p in problems.get("boot", [])]
            failed += report("%s, BREAK %s: %s before each of a run's DOS calls 1 to %d: up to its last check "
                             "for the key (call %d) errorlevel 3 and no result file, after it the run whole; "
                             "a plain run after each" % (name, setting.decode(), label, len(calls) - 1,
                                                         last_check(calls)), found)
    return failed


# FreeCOM 0.82pl3 with a key waiting when it calls EXEC (call 0, before the
# program's first instruction), as measured: under BREAK ON, DOS finds the key
# at that call, before the program exists, and FreeCOM, its own PSP still the
# current one, halts the machine ("Cannot terminate permanent FreeCOM
# instance"), as it would for any program; under BREAK OFF the key is still
# waiting when the loader starts.
SHELL_WINDOW = {(b"ON", b"C"): "halted", (b"ON", b"B"): "halted",
                (b"OFF", b"C"): "stopped", (b"OFF", b"B"): "stopped"}


def shell_window(exe, work):
    """Each key before call 0 under each BREAK setting, a boot each (a halt
    ends its boot): (setting, key) -> (outcome, details)."""
    found = {}
    shell_exec = [Call(0x4B00, 0, 0, "the shell")]
    for setting, key in SHELL_WINDOW:
        problems, seen, _, asked = sweep(exe, DEFAULT_SETUP[0], DEFAULT_SETUP[1], setting, shell_exec, work,
                                         indexes=[0], keys=[(key, "")], name=key.decode())
        if any(what == "halted" for what, _ in seen):
            found[setting, key] = ("halted", seen)
        elif asked:
            found[setting, key] = ("asked", asked)
        elif not problems[key, 0] and "boot" not in problems:
            found[setting, key] = ("stopped", [])
        else:
            found[setting, key] = ("other", problems[key, 0] + problems.get("boot", []))
    return found


def report_shell_window(found):
    failed = 0
    labels = dict(KEYS)
    for (setting, key), expected in SHELL_WINDOW.items():
        outcome, details = found[setting, key]
        problems = [] if outcome == expected else ["%s instead: %r" % (outcome, details)]
        failed += report("FreeCOM's own window, BREAK %s: %s waiting at its EXEC: the run %s, as measured"
                         % (setting.decode(), labels[key], "stopped by the loader" if expected == "stopped"
                            else "never started, FreeCOM halted"), problems)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), action="append",
                        help="a memory setup (default: all three)")
    parser.add_argument("--resident", action="append", choices=("no", "yes"),
                        help="the host beside (no) or resident (yes); default both")
    parser.add_argument("--break", dest="setting", action="append", choices=("ON", "OFF"),
                        help="the BREAK setting (default: both)")
    parser.add_argument("--every-key", action="store_true",
                        help="both keys under each setting (default: Ctrl+C under ON, Ctrl+Break under OFF)")
    parser.add_argument("--work", help="a folder to keep the boots' files in (default: a temporary one)")
    args = parser.parse_args()
    settings = [s.encode() for s in args.setting] if args.setting else list(BREAK_SETTINGS)
    keys_of = {setting: KEYS if args.every_key else [KEYS[BREAK_SETTINGS.index(setting)]] for setting in settings}
    memories = args.memory or ["jemmex", "himemx", "none"]
    residents = [r == "yes" for r in args.resident] if args.resident else [False, True]
    for memory in memories:
        fd.files_or_skip("the break key at each DOS call on FreeDOS", memory, [fd.HOST])
    setups = [(memory, resident) for memory in memories for resident in residents]
    gathered = {}
    with tempfile.TemporaryDirectory(prefix="break-calls-") as temporary:
        work = args.work or temporary

        def run(memory, resident):
            gathered[memory, resident] = gather(args.exe, memory, resident, keys_of,
                                                os.path.join(work, "%s-%d" % (memory, resident)))

        def shell():
            gathered["shell"] = shell_window(args.exe, os.path.join(work, "shell"))

        threads = [threading.Thread(target=run, args=setup) for setup in setups]
        threads.append(threading.Thread(target=shell))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    failed = sum(report_setup(memory, resident, gathered[memory, resident]) for memory, resident in setups)
    if "shell" in gathered:
        failed += report_shell_window(gathered["shell"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
