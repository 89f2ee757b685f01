#!/usr/bin/env python3
"""A launcher for the end-to-end runner: starts a Windows program under Wine in
the test run's prefix, with each argument's bytes as the program should see them.

    tests/harness/wine_launch.py --prefix DIR program.exe ARG...

Wine reads a Unix command line in the Unix character set (UTF-8 here) and hands
the program its Windows code page (1252). So that a byte such as 0xE9 reaches
the program as 0xE9, as when a user types it on Windows, each argument is taken
as code page 1252 and passed on in UTF-8.
"""
import os
import sys

# Run by its path in a row's own directory (where "-m" finds no package):
# wine_env is beside it and imports nothing of ours.
import wine_env


def as_code_page_1252(data):
    """The text that Windows code page 1252 gives for these bytes; the five
    bytes it leaves undefined map to the control characters of the same value."""
    return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def main():
    args = [os.fsencode(a) for a in sys.argv[1:]]
    if len(args) < 3 or args[0] != b"--prefix":
        print(__doc__, file=sys.stderr)
        return 2
    prefix = os.fsdecode(args[1])
    command = [b"wine", args[2]] + [as_code_page_1252(a).encode("utf-8") for a in args[3:]]
    os.execvpe("wine", command, wine_env.environment(prefix))


if __name__ == "__main__":
    sys.exit(main())
