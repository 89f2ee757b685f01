#!/usr/bin/env python3
"""windigest.exe in screen mode: under Wine in a real terminal (a tmux pane,
where Wine attaches its console to the pty), the window must show the lines
that stream mode writes, wrapped at the right edge of the window and scrolled
when they reach below its last row.

    wine_screen_test.py --exe windigest.exe --prefix WINEPREFIX

For each row of the table the program runs twice: redirected, for the stream
bytes, and in a detached tmux pane of the given size, whose contents
(capture-pane) must equal the rows that those bytes make on a screen of that
width. Wine's relay log of the console calls shows that screen mode was taken.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile

from tests.harness import wine_env
from tests.harness.support import report

PREFIX_TEXT = len('FATAL: Failed to open file "')
SUFFIX_TEXT = len('" !!!')


def name_of_length(length):
    return "n" * (length - 4) + ".bin"


# name, columns, rows, arguments, files in the directory
CASES = [
    ("lines-as-in-stream-mode", 80, 40, ["abc.txt", "out.txt"], {"abc.txt": b"abc"}),
    ("300-character-name-wraps-at-the-right-edge", 80, 40, [name_of_length(300)], {}),
    ("wraps-at-the-edge-of-a-narrow-window", 57, 40, [name_of_length(300)], {}),
    # The line fills the row exactly: its line end makes an empty row.
    ("line-as-wide-as-the-window", 80, 40, [name_of_length(80 - PREFIX_TEXT - SUFFIX_TEXT)], {}),
    ("output-at-the-bottom-scrolls", 80, 10, ["abc.txt"], {"abc.txt": b"abc"}),
    ("wrapped-line-at-the-bottom-scrolls", 80, 8, [name_of_length(300)], {}),
    ("full-width-line-on-the-last-row-scrolls-twice", 80, 8,
     [name_of_length(80 - PREFIX_TEXT - SUFFIX_TEXT)], {}),
]


def screen_rows(stream, columns):
    """The rows that the text makes on a screen of that width, the cursor's row last."""
    rows = []
    lines = stream.split(b"\r\n")
    for line in lines[:-1]:
        # A row filled to the edge has already wrapped when the line end comes.
        rows += [line[i:i + columns] for i in range(0, len(line) // columns * columns + 1, columns)]
    last = lines[-1]
    rows += [last[i:i + columns] for i in range(0, max(len(last), 1), columns)]
    return rows


def visible(rows, height):
    shown = rows[-height:]
    return [r.rstrip() for r in shown] + [b""] * (height - len(shown))


def set_relay_filter(prefix):
    """Relay-log only the call that screen mode makes, so the log stays small."""
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude",
                    "/t", "REG_SZ", "/d", "kernel32.WriteConsoleOutputA", "/f"],
                   env=wine_env.environment(prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=60)


def in_terminal(exe, args, directory, prefix, columns, height, timeout):
    """Runs the program in a tmux pane of that size; the pane's rows and the relay log."""
    socket = os.path.join(directory, "tmux.socket")
    relay = os.path.join(directory, "relay.log")
    tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
    program = " ".join(shlex.quote(a) for a in ["wine", exe] + args)
    # Then wait quietly, so that nothing else writes into the pane.
    command = "WINEDEBUG=-all,+relay %s 2>%s; %s wait-for -S finished; exec cat" % (
        program, shlex.quote(relay), " ".join(shlex.quote(a) for a in tmux))
    env = wine_env.environment(prefix)
    env.pop("TMUX", None)
    subprocess.run(tmux + ["new-session", "-d", "-s", "run", "-x", str(columns), "-y", str(height),
                           "-c", directory, command], env=env, check=True, timeout=30)
    try:
        subprocess.run(tmux + ["wait-for", "finished"], env=env, check=True, timeout=timeout)
        shown = subprocess.run(tmux + ["capture-pane", "-p", "-t", "run"], env=env, check=True,
                               stdout=subprocess.PIPE, timeout=30).stdout
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stderr=subprocess.DEVNULL, timeout=30)
    with open(relay, "rb") as f:
        log = f.read()
    rows = [r.rstrip() for r in shown.split(b"\n")]
    if rows and rows[-1] == b"" and len(rows) > height:
        rows = rows[:-1]
    return rows + [b""] * (height - len(rows)), log


def problems_of(case, exe, prefix, timeout):
    name, columns, height, args, files = case
    problems = []
    for index in range(2):
        with tempfile.TemporaryDirectory(prefix="screen-") as directory:
            for file_name, data in files.items():
                with open(os.path.join(directory, file_name), "wb") as f:
                    f.write(data)
            if index == 0:
                stream = wine_env.run(prefix, exe, args, directory, timeout=timeout).stdout
                continue
            shown, log = in_terminal(exe, args, directory, prefix, columns, height, timeout)
    want = visible(screen_rows(stream, columns), height)
    if shown != want:
        problems.append("the window shows:\n" + "\n".join("      |%s|" % r.decode("latin-1") for r in shown)
                        + "\n    expected:\n" + "\n".join("      |%s|" % r.decode("latin-1") for r in want))
    if b"call kernel32.writeconsoleoutputa(" not in log.lower():
        problems.append("no WriteConsoleOutputA call: the program did not write in screen mode")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    set_relay_filter(args.prefix)
    failed = 0
    for case in CASES:
        problems = problems_of(case, exe, args.prefix, args.timeout)
        failed += report(case[0], problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
