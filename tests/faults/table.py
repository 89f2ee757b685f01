"""The row of a fault table and the outputs its rows expect, built from the
end-to-end table's pieces (tests/e2e/expected.py), which compute the size and
digest texts from their rules and from hashlib.
"""
import os
import re
import sys
from dataclasses import dataclass, field
from typing import Callable, Dict, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import expected as e  # noqa: E402,F401  (re-exported for the tables)

BOTH = ("win", "dos")


class Mismatch(Exception):
    """What a run printed cannot belong to any right answer; the text says why."""


@dataclass
class Case:
    name: str
    args: list
    # The expected standard output, from the flavour and the run itself (for
    # rows whose right answer depends on something the run reports).
    stdout: Callable
    flavours: Tuple[str, ...] = BOTH
    files: Dict[str, bytes] = field(default_factory=dict)  # a name ending in "/" is a directory
    env: Dict[str, Dict[str, str]] = field(default_factory=dict)  # per flavour
    stderr: object = b""  # bytes, or a function of (flavour, run)
    returncode: object = 0  # likewise
    # Files that may change or appear: bytes, None for absent, or a check that
    # returns True or what is wrong; or a function of (flavour, run) giving that.
    after: object = field(default_factory=dict)
    setup: Optional[Callable] = None  # (directory) -> teardown; may raise Skip
    staged: bool = False  # run the program whose fault is staged before the driver
    stdout_to: Optional[str] = None  # standard output: a pipe, "closed", or a device's path
    # A fault of the code that the row shows and that is not yet mended:
    # where it lies and why, per flavour. The row reports it without failing
    # the table.
    known_fault: Dict[str, str] = field(default_factory=dict)
    timeout: int = 60

    def environment(self, flavour):
        return self.env.get(flavour, {})

    def expected_stderr(self, flavour, run):
        return self.stderr(flavour, run) if callable(self.stderr) else self.stderr

    def expected_returncode(self, flavour, run):
        return self.returncode(flavour, run) if callable(self.returncode) else self.returncode

    def files_after(self, flavour, run):
        return self.after(flavour, run) if callable(self.after) else self.after


def hashed(flavour, name, data, hashed_bytes=None, size_override=None):
    """Banner to the time line of a run that hashes hashed_bytes of a file called name."""
    hashed_bytes = data if hashed_bytes is None else hashed_bytes
    if size_override is None:
        block, expected_size = e.measured(len(data), flavour), len(data)
    else:
        block, expected_size = e.override(size_override), min(size_override, e.SIZE_LIMIT)
    return e.BANNER + block + e.report(name, hashed_bytes, expected_size)


def prefix_of(whole):
    """A check: the file is absent or holds the first bytes of whole."""
    def check(got):
        return True if got is None or whole.startswith(got) else "not a part of the result text"
    return check


def hashed_size(stdout, name):
    """The byte count in the result line of name (its grouped decimal digits)."""
    match = re.search(re.escape(b"\r\n" + name + b" ") + rb"([0-9']+)", stdout)
    if match is None:
        raise Mismatch("no result line for %r" % name)
    return int(match.group(1).replace(b"'", b""))
