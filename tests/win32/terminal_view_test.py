#!/usr/bin/env python3
"""Runs windigest on a small tmux terminal, where the stand-in's console shows
itself, and compares the terminal's lines (history included) with the rows a
console of that width shows for the same output taken redirected.

    terminal_view_test.py --program build/.../windigest

The terminal is 39 columns wide, as wide as the digest line, so that line is
followed by an empty row; the banner lines wrap; the output is taller than the
terminal, so the window moves down the console buffer, or with a buffer only as
tall as the terminal, the buffer scrolls.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import time

from tests.harness.support import report

WIDTH = 39
HEIGHT = 8
INPUT_NAME = "input_with_a_longish_name.bin"


def expected_rows(output, width):
    """The rows a console of that width shows for the bytes: long lines wrap, and
    a line exactly as wide is followed by an empty row (the cursor has wrapped
    before its line end comes)."""
    rows = []
    for line in output.split(b"\r\n"):
        text = line.decode("latin-1")
        chunks = [text[i:i + width] for i in range(0, len(text), width)] or [""]
        if len(text) > 0 and len(text) % width == 0:
            chunks.append("")
        rows.extend(chunks)
    return rows  # the last one is the row where the cursor stays


def tmux(socket, *arguments, check=True):
    return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null"] + list(arguments), check=check,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def shown_lines(program, directory, buffer_rows):
    socket = "win32-view-%d-%s" % (os.getpid(), buffer_rows or "default")
    settings = "WINDIGEST_CLOCK_COUNTS=0"
    if buffer_rows:
        settings += " WINDIGEST_CONSOLE_BUFFER_ROWS=%d" % buffer_rows
    script = "cd %s && printf 'before\\n' && env %s %s %s; printf 'END\\n'; exec sleep 120" % (
        shlex.quote(directory), settings, shlex.quote(program), INPUT_NAME)
    tmux(socket, "new-session", "-d", "-x", str(WIDTH), "-y", str(HEIGHT), "-s", "view", "sh -c " + shlex.quote(script))
    try:
        deadline = time.monotonic() + 60
        while True:
            lines = tmux(socket, "capture-pane", "-p", "-S", "-", "-E", "-", "-t", "view").stdout.decode(
                "latin-1").split("\n")
            if "END" in [line.rstrip() for line in lines]:
                return [line.rstrip() for line in lines]
            if time.monotonic() > deadline:
                raise RuntimeError("windigest did not finish on the terminal:\n" + "\n".join(lines))
            time.sleep(0.1)
    finally:
        tmux(socket, "kill-server", check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    failures = 0
    for buffer_rows in (None, HEIGHT):
        with tempfile.TemporaryDirectory(prefix="win32-view-") as directory:
            with open(os.path.join(directory, INPUT_NAME), "wb") as f:
                f.write(bytes(range(256)) * 40)
            redirected = subprocess.run([program, INPUT_NAME], cwd=directory, stdout=subprocess.PIPE, check=True,
                                        env=dict(os.environ, WINDIGEST_CLOCK_COUNTS="0")).stdout
            want = [row.rstrip() for row in expected_rows(redirected, WIDTH)[:-1]]
            lines = shown_lines(program, directory, buffer_rows)
            start = lines.index("before") + 1
            end = lines.index("END")
            got = lines[start:end]
            label = "buffer of %s rows" % (buffer_rows or "default")
            failures += report("%s: %d rows" % (label, len(got)), [] if got == want else
                               ["the terminal shows"] + ["  |%s|" % row for row in got]
                               + ["where a console shows"] + ["  |%s|" % row for row in want])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
