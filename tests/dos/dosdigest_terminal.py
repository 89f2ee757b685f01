#!/usr/bin/env python3
"""dosdigest on a real terminal (tmux): the DOS screen shown on fresh rows below
what the terminal already held, wrapped and scrolled as the DOS screen does.
Usage: dosdigest_terminal.py DOSDIGEST. Exits 77 (skipped) without tmux."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from tests.harness.expected import VERSION
from tests.harness.support import report

PROGRAM = os.path.abspath(sys.argv[1])
if shutil.which("tmux") is None:
    print("dosdigest terminal: no tmux, skipped")
    sys.exit(77)

failures = []
SESSION = f"dosdigest-terminal-{os.getpid()}"


def check(what, condition, screen):
    """One check's report; the terminal's rows are shown when it fails."""
    if report(what, [] if condition else screen):
        failures.append(what)


def show(here, command, columns, rows):
    """The terminal's rows (history included) after the command has run."""
    subprocess.run(["tmux", "kill-session", "-t", SESSION], capture_output=True)
    subprocess.run(["tmux", "new-session", "-d", "-s", SESSION, "-x", str(columns), "-y", str(rows),
                    "-c", here, "env -u TMUX sh"], check=True)
    try:
        for _ in range(50):  # the shell's prompt first, so that typing is not echoed ahead of it
            if subprocess.run(["tmux", "capture-pane", "-p", "-t", SESSION], capture_output=True,
                              text=True).stdout.strip():
                break
            time.sleep(0.1)
        subprocess.run(["tmux", "send-keys", "-t", SESSION, command + "; echo END-OF-RUN", "Enter"], check=True)
        for _ in range(100):
            time.sleep(0.1)
            captured = subprocess.run(["tmux", "capture-pane", "-p", "-t", SESSION, "-S", "-200"],
                                      capture_output=True, text=True, check=True).stdout
            lines = captured.rstrip("\n").split("\n")
            if "END-OF-RUN" in lines:
                return lines
        return lines
    finally:
        subprocess.run(["tmux", "kill-session", "-t", SESSION], capture_output=True)


with tempfile.TemporaryDirectory() as here:
    with open(os.path.join(here, "data.bin"), "wb") as file:
        file.write(b"hello world")
    digest = "5EB6'3BBB'E01E'EED0'93CB'22BB'8F5A'CDC3"
    run = f"echo BEFORE-THE-RUN; {{}}{PROGRAM} data.bin"

    screen = show(here, run.format(""), 100, 40)
    before = next((i for i, line in enumerate(screen) if line.endswith("BEFORE-THE-RUN") and "echo" not in line), -1)
    banner = next((i for i, line in enumerate(screen) if line.startswith("| windigest / dosdigest")), -1)
    check("what the terminal showed stays above the run", 0 <= before < banner, screen)
    check("the digest line", digest in screen, screen)
    check("the size hint", "(believe with care or use size override next time)" in screen, screen)
    check("the shell goes on below the run", screen.index("END-OF-RUN") > screen.index(digest) if digest in screen else False,
          screen)
    check("no stray terminal codes", not any("\x1b" in line or "[0;" in line for line in screen), screen)

    narrow = show(here, run.format("DOSDIGEST_SCREEN_MODE=1 "), 100, 40)
    check("40 columns wrap", f"| windigest / dosdigest {VERSION} - MD5 digest" in narrow and " of one file |" in narrow, narrow)

    short = show(here, run.format(""), 100, 12)
    in_order = [line for line in short if line in ("GetFileSizeEx -> 11 = $0B", digest, "END-OF-RUN")]
    check("a terminal shorter than the output keeps every row in order",
          in_order == ["GetFileSizeEx -> 11 = $0B", digest, "END-OF-RUN"], short)

print("dosdigest terminal: " + (f"{len(failures)} failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
