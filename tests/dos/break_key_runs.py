#!/usr/bin/env python3
"""dosdigest over the stand-in PC with the break key pressed (switch
DOSDIGEST_BREAK_AFTER_READS): during the hashing pass the run stops at its
next read with return code 3, makes no result file, and what it printed
before stays as it was; DOS's "^C" is on the screen, not in redirected
output. Without the key, or with it only after the last read, nothing
changes. A key that DOS found before the pass (DOSDIGEST_BREAK_ON: at any
call, as BREAK=ON), while a response file is read or before the program's
handler took the vector from the loader's, stops the run at the pass's first
read just the same. Usage: break_key_runs.py DOSDIGEST"""
import os
import subprocess
import sys
import tempfile

from tests.harness import expected as e
from tests.harness.cases import pattern
from tests.harness.support import report

PROGRAM = os.path.abspath(sys.argv[1])
SIZE = 1000999  # several chunks of the pass
DATA = pattern(SIZE)
# Up to the pass, and all of a run that goes to its end.
BEFORE_PASS = e.BANNER + e.measured(SIZE, "dos")
WHOLE = BEFORE_PASS + e.report(b"DATA.BIN", DATA, SIZE) + e.writing(b"OUT.TXT")
failures = []


PLAIN = ["DATA.BIN", "OUT.TXT"]
RESPONSE = ["@ARGS.RSP"]
# Blanks that take several of the argument reader's reads, then the two names.
RESPONSE_FILE = b" " * 200000 + b"DATA.BIN OUT.TXT\r\n"


def run(cwd, arguments=PLAIN, **switches):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("DOSDIGEST_")}
    environment.update({k: str(v) for k, v in switches.items()})
    return subprocess.run([PROGRAM] + arguments, cwd=cwd, env=environment, capture_output=True,
                          timeout=60)


def check(what, condition, detail=b""):
    if report(what, [] if condition else [repr(detail)]):
        failures.append(what)


# (row, the switch's reads, BREAK=ON, arguments, stopped): reads of the file
# in the pass are few (chunks of 8 KiB doubling to 256 KiB); 1000 is past the
# last one. With BREAK=ON and 0 reads DOS finds the key at the program's first
# DOS call, before its own handler holds the vector: the loader's notes it.
ROWS = [
    ("key before the pass's first read", 0, False, PLAIN, True),
    ("key after the second read", 2, False, PLAIN, True),
    ("key after the last read", 1000, False, PLAIN, False),
    ("no key", None, False, PLAIN, False),
    ("BREAK=ON: key found before the program's handler", 0, True, PLAIN, True),
    ("BREAK=ON: key found while the response file is read", 2, True, RESPONSE, True),
    ("BREAK=ON: key after the last read, response file", 1000, True, RESPONSE, False),
]

with tempfile.TemporaryDirectory() as here:
    with open(os.path.join(here, "DATA.BIN"), "wb") as file:
        file.write(DATA)
    with open(os.path.join(here, "ARGS.RSP"), "wb") as file:
        file.write(RESPONSE_FILE)

    for name, reads, break_on, arguments, stopped in ROWS:
        switches = {} if reads is None else {"DOSDIGEST_BREAK_AFTER_READS": reads}
        if break_on:
            switches["DOSDIGEST_BREAK_ON"] = 1
        done = run(here, arguments, **switches)
        made = os.path.exists(os.path.join(here, "OUT.TXT"))
        if made:
            os.remove(os.path.join(here, "OUT.TXT"))
        if stopped:
            check(name + ": return code 3", done.returncode == 3, done.stderr)
            check(name + ": no result file", not made)
            check(name + ": the output up to the pass, nothing after", done.stdout == BEFORE_PASS, done.stdout)
            check(name + ": no ^C in redirected output", b"^C" not in done.stdout, done.stdout)
        else:
            check(name + ": return code 0", done.returncode == 0, done.stderr)
            check(name + ": the result file made", made)
            check(name + ": the whole output", done.stdout == WHOLE, done.stdout)
        check(name + ": nothing on standard error", done.stderr == b"", done.stderr)

    # On the screen (printed at the end off a terminal): DOS's echo on the
    # row after the hint, the cursor on the row below it.
    screen = run(here, DOSDIGEST_BREAK_AFTER_READS=2, DOSDIGEST_SCREEN_MODE=3)
    rows = screen.stdout.replace(b"\r\n", b"\n").rstrip(b"\n").split(b"\n")
    check("screen: return code 3", screen.returncode == 3, screen.stderr)
    check("screen: ^C after the hint and its empty row",
          rows[-3:] == [e.HINT.rstrip(b"\r\n"), b"", b"^C"], screen.stdout)
    check("screen: no result file", not os.path.exists(os.path.join(here, "OUT.TXT")))

print("%d failed" % len(failures) if failures else "every break-key row passed")
sys.exit(1 if failures else 0)
