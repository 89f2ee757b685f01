#!/usr/bin/env python3
"""dosdigest over the stand-in PC, run as a user runs it: redirected output,
response files, patterns, a command line past the tail's 126 characters, the
result file and the stand-in's fault switches. Usage: dosdigest_runs.py DOSDIGEST"""
import hashlib
import os
import subprocess
import sys
import tempfile

PROGRAM = os.path.abspath(sys.argv[1])
HINT = b"(believe with care or use size override next time)\r\n"
failures = []


def run(arguments, cwd, **switches):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("DOSDIGEST_")}
    environment.update(switches)
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True, timeout=60)


def check(what, condition, detail=b""):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}\n{detail.decode('latin-1') if isinstance(detail, bytes) else detail}")


def digest_text(data):
    hex_digits = hashlib.md5(data).hexdigest().upper()
    return "'".join(hex_digits[i:i + 4] for i in range(0, 32, 4)).encode()


def pattern(length):
    return bytes((i % 251) ^ (i >> 12) & 0xFF for i in range(length))


with tempfile.TemporaryDirectory() as here:
    data = pattern(3 * 262144 + 12345)  # past several read chunks and transfer buffers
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

    failures_expected = [
        ("no free descriptor", {"DOSDIGEST_FAULT_NO_SELECTOR": "1"}, 107,
         b"Cannot allocate selector for conventional memory; exiting\r\n"),
        ("no memory", {"DOSDIGEST_FAULT_MEMORY_LIMIT": "0"}, 1, b"No memory to gather arguments\r\n"),
    ]
    for what, switches, code, message in failures_expected:
        failed = run(["data.bin"], here, **switches)
        check(f"{what}: return code {code}", failed.returncode == code, failed.stdout + failed.stderr)
        check(f"{what}: its message alone", failed.stderr == message and failed.stdout == b"", failed.stderr)

    full = run(["data.bin", "full.txt"], here, DOSDIGEST_FAULT_DISK_FREE="0")
    check("full disk: the save fails", b"FAILURE - Result is NOT saved !!!\r\n" in full.stdout, full.stdout)
    shut = run(["data.bin", "shut.txt"], here, DOSDIGEST_FAULT_CLOSE="1")
    check("failed close: the save fails", b"FAILURE - Result is NOT saved !!!\r\n" in shut.stdout, shut.stdout)
    broken = run(["data.bin"], here, DOSDIGEST_FAULT_READ_ERROR_AT="300000")
    check("read error: a short hash", broken.returncode == 0 and b"WARNING: " in broken.stdout
          and digest_text(data) not in broken.stdout, broken.stdout)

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

    timed = run(["data.bin"], here, DOSDIGEST_TICKS="0x10+0")
    check("frozen clock", timed.returncode == 0, timed.stdout)

print("dosdigest runs: " + (f"{len(failures)} failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
