"""What every session takes and gives back, so that a row is written once and
run on each platform (DOSBox, FreeDOS, Wine, HX on either DOS): a Run is a
program with its arguments in a directory of its own that holds its files; a
Result is what it printed, its errorlevel and that directory before and after.
"""
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple


@dataclass
class Run:
    """One command of a session, in a directory of its own that holds `files`
    (names with "/" between directories; a name ending in "/" is an empty
    directory)."""
    args: List[bytes]
    files: Dict[str, Optional[bytes]] = field(default_factory=dict)
    program: Optional[bytes] = None  # as typed; the session's program by default
    screen: bool = False  # output left on the console instead of a file
    cwd: Optional[bytes] = None  # the directory to run in, as typed; its own directory by default
    # DOSBox's batch learns the errorlevel by "if errorlevel" tests: this many
    # values, the highest standing for itself and every one above (None: all 256).
    # FreeDOS and Wine always give the exact one.
    levels: Optional[int] = None
    env: Dict[str, str] = field(default_factory=dict)  # set for this run alone (DOSBox, Wine)
    dos_version: Optional[Tuple[int, int]] = None  # the version DOS reports to this run (DOSBox alone)


@dataclass
class Result:
    output: Optional[bytes]  # None: no output file (the run never happened, or screen)
    errorlevel: Optional[int]  # None: the batch did not get past the run
    before: Dict[str, Optional[bytes]]  # the run's directory before and after
    after: Dict[str, Optional[bytes]]


def typed(program, args):
    """The command line as typed: the program, then each argument, an empty
    one as a pair of quotes."""
    return b" ".join([program] + [b'""' if a == b"" else a for a in args])
