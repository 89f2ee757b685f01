#!/usr/bin/env python3
"""dosdigest over the stand-in PC, run as a user runs it: redirected output,
response files, patterns, a command line past the tail's 126 characters, the
result file, the screen modes and the clock. The stand-in's fault switches
have their rows in tests/faults/seam_cases.py. Usage: dosdigest_runs.py DOSDIGEST"""
import os
import subprocess
import sys
import tempfile

from tests.harness.cases import pattern
from tests.harness.expected import HINT, digest_text
from tests.harness.support import hashed, report

PROGRAM = os.path.abspath(sys.argv[1])
failures = []


def run(arguments, cwd, **switches):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("DOSDIGEST_")}
    environment.update(switches)
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True, timeout=60)


def check(what, condition, detail=b""):
    """One check's report; what the run gave is shown when it fails."""
    if report(what, [] if condition else (detail.decode("latin-1") if isinstance(detail, bytes) else detail)
              .split("\n")):
        failures.append(what)


with tempfile.TemporaryDirectory() as here:
    data = pattern(1000999)  # past several read chunks and transfer buffers
    with open(os.path.join(here, "data.bin"), "wb") as file:
        file.write(data)

    done = run(["data.bin"], here)
    out = done.stdout
    check("return code 0", done.returncode == 0, done.stderr)
    check("digest of the whole file", b"\r\n" + digest_text(data) + b"\r\n" in out, out)
    check("size hint after the measured size", b"GetFileSizeEx -> " in out and HINT in out, out)
    check("every line ends with CR LF", out.count(b"\n") == out.count(b"\r\n") and out.endswith(b"\r\n"), out)
    check("no terminal codes when redirected", b"\x1b" not in out, out)
    check("nothing on standard error", done.stderr == b"", done.stderr)

    with open(os.path.join(here, "LIST.TXT"), "wb") as file:
        file.write(b"data.bin\r\n\x1a")
    by_list = run(["@list.txt"], here)
    check("response file gives the input", by_list.stdout == out, by_list.stdout)
    by_pattern = run(["*.BIN"], here)
    check("pattern gives the input", by_pattern.stdout == out, by_pattern.stdout)
    # The host's arguments reach the side as given, so DOS quoting comes from a response file.
    with open(os.path.join(here, "QUOTED.TXT"), "wb") as file:
        file.write(b"'*.BIN'")
    quoted = run(["@QUOTED.TXT"], here)
    check("quoted pattern stays a name", b'"*.BIN"' in quoted.stdout, quoted.stdout)
    literal = run(["'*.BIN'"], here)
    check("host quotes are part of the name", b"\"'*.BIN'\"" in literal.stdout, literal.stdout)

    # 124 characters with "\data.bin": as long as DOS takes a name, and with
    # the output name more than the command tail holds.
    deep = os.path.join("d" * 55, "e" * 59)
    os.makedirs(os.path.join(here, deep))
    with open(os.path.join(here, deep, "data.bin"), "wb") as file:
        file.write(data)
    long_name = deep.replace("/", "\\") + "\\data.bin"
    long_run = run([long_name, "result.txt"], here)
    check("long command line through CMDLINE", long_name.upper().encode() + b" " in long_run.stdout,
          long_run.stdout)
    result_path = os.path.join(here, "RESULT.TXT")
    check("result file written", os.path.exists(result_path), long_run.stdout)
    if os.path.exists(result_path):
        with open(result_path, "rb") as file:
            result = file.read()
        check("result file holds name, size and digest",
              result.startswith(long_name.upper().encode() + b" ") and result.endswith(b"\r\n" + digest_text(data) + b"\r\n"),
              result)

    to_null = subprocess.run([PROGRAM, "data.bin"], cwd=here, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             timeout=60)
    check("runs with output to the null device", to_null.returncode == 0 and to_null.stderr == b"", to_null.stderr)

    for mode in ("3", "7", "0x12", "1"):
        screen = run(["data.bin"], here, DOSDIGEST_SCREEN_MODE=mode)
        rows = screen.stdout.split(b"\n")
        check(f"screen mode {mode}: the screen printed at the end", screen.returncode == 0
              and b"\r" not in screen.stdout and digest_text(data) in rows, screen.stdout)
        width = 40 if mode == "1" else 80
        check(f"screen mode {mode}: rows no wider than the screen", all(len(row) <= width for row in rows), screen.stdout)

    # A BIOS that leaves its columns word or (before the EGA) its rows byte at 0:
    # the run still sees 80 columns and 25 rows.
    for field in ("DOSDIGEST_BIOS_NO_COLUMNS", "DOSDIGEST_BIOS_NO_ROWS"):
        screen = run(["data.bin"], here, DOSDIGEST_SCREEN_MODE="3", **{field: "1"})
        rows = screen.stdout.split(b"\n")
        check(f"{field}: the screen printed at the end", screen.returncode == 0 and digest_text(data) in rows
              and all(len(row) <= 80 for row in rows), screen.stdout)

    # A clock that never moves: the run took less than 1.5 s.
    timed = run(["data.bin"], here, DOSDIGEST_TICKS="0x10+0")
    check("frozen clock: return code 0", timed.returncode == 0, timed.stderr)
    check("frozen clock: every line, the short time line last", timed.stdout == hashed(b"DATA.BIN", data, "dos"),
          timed.stdout)

print("dosdigest runs: " + (f"{len(failures)} failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
