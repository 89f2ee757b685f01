"""The row of a fault table and the outputs its rows expect, built from the
end-to-end table's pieces (tests/harness/expected.py and support.hashed), which
compute the size and digest texts from their rules and from hashlib.
"""
from dataclasses import dataclass, field
from typing import Callable, Dict, Optional, Tuple

from tests.harness import expected as e
from tests.harness.support import hashed

BOTH = ("win", "dos")


@dataclass
class Case:
    name: str
    args: list
    # The expected standard output, a function of the flavour: written out
    # from the rules, never read back from the run.
    stdout: Callable
    flavours: Tuple[str, ...] = BOTH
    files: Dict[str, bytes] = field(default_factory=dict)  # a name ending in "/" is a directory
    env: Dict[str, Dict[str, str]] = field(default_factory=dict)  # per flavour
    stderr: object = b""  # bytes, or a function of the flavour
    returncode: object = 0  # likewise
    # Files that may change or appear: bytes, None for absent, or a check that
    # returns True or what is wrong; or a function of the flavour giving that.
    after: object = field(default_factory=dict)
    setup: Optional[Callable] = None  # (directory) -> teardown; may raise Skip
    staged: bool = False  # run the program whose fault is staged before the driver
    stdout_to: Optional[str] = None  # standard output: a pipe, "closed", or a device's path
    timeout: int = 60

    def environment(self, flavour):
        return self.env.get(flavour, {})

    def expected_stderr(self, flavour):
        return self.stderr(flavour) if callable(self.stderr) else self.stderr

    def expected_returncode(self, flavour):
        return self.returncode(flavour) if callable(self.returncode) else self.returncode

    def files_after(self, flavour):
        return self.after(flavour) if callable(self.after) else self.after
