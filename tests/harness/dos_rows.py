"""What the DOS runners share about the end-to-end table (cases.py): which
rows DOS can express and why not the others, and a row's output judged by
the table and by the native dosdigest's. DOSBox (tests/dos_exe/e2e_dosbox.py),
FreeDOS (tests/freedos/e2e_freedos.py) and HX run the rows through it.
"""
import difflib
import os
import re
import subprocess
import tempfile

from tests.harness import cases
from tests.harness import expected as e
from tests.harness.support import put, run_environment, show

SHORT_NAME = re.compile(rb"^[^.\\/ ]{1,8}(\.[^.\\/ ]{1,3})?$")
SHELL_BYTES = set(b"<>|%\"")


def dos_argument(argument):
    """The argument as the DOS command line writes it; an empty one as a pair of quotes."""
    return b'""' if argument == b"" else argument


def why_not_dos(case, longest_tail=126, with_environment=True):
    """None when the row can run on DOS, else the reason it cannot; a shell
    may pass less of a command tail than DOS holds, and a runner may set no
    environment for a row."""
    if "long-command-line" in case.tags:
        return "needs a command line longer than the DOS command tail"
    if "windows-names" in case.tags:
        return "a name as Windows reads it"
    for name in case.files:
        if not all(SHORT_NAME.match(part.encode()) for part in name.split("/")):
            return "file name %s is not 8.3" % name
    tail = b" " + b" ".join(dos_argument(a) for a in case.args)
    if len(tail) > longest_tail:
        return "command tail of %d bytes, longer than %d" % (len(tail), longest_tail)
    for argument in case.args:
        if set(argument) & SHELL_BYTES or any(b < 32 for b in argument):
            return "argument %r holds bytes that the DOS shell takes for itself" % argument
    if case.env and not with_environment:
        return "sets %s, which this runner does not" % ", ".join(sorted(case.env))
    return None


def dos_rows(only, longest_tail=126, with_environment=True):
    """The table's rows that DOS can express (only those named in only, if
    any); each other one is listed as skipped with its reason."""
    rows = []
    for case in cases.CASES:
        if only and case.name not in only:
            continue
        reason = why_not_dos(case, longest_tail, with_environment)
        if reason:
            print("skip %s: %s" % (case.name, reason))
        else:
            rows.append(case)
    return rows


def native_or_none(native):
    """The native dosdigest's absolute path ("" for none given), or None when
    the given file is not there (said in a FAIL line)."""
    if not native:
        print("note: no native dosdigest given; comparing with the table alone")
        return ""
    if not os.path.isfile(native):
        print("FAIL native dosdigest %s does not exist" % native)
        return None
    return os.path.abspath(native)


def output_problems(case, printed, native_printed):
    """What is wrong with a row's standard output (None: no output file), by
    the table and, when given, by the native dosdigest's output. The time
    line and progress lines may be those of any elapsed time: an emulated
    machine can be slow."""
    if printed is None:
        return ["no output file: the row did not run"]
    problems = []
    want = case.stdout("dos")
    if not e.timed_match(want, printed):
        problems.append("standard output differs from the table:\n  " + "\n  ".join(
            difflib.unified_diff(show(want), show(printed), "table", "dosdigest.exe", lineterm="")))
    if native_printed is not None and not e.timed_match(native_printed, printed):
        problems.append("standard output differs from the native dosdigest's")
    return problems


def native_output(native, case):
    with tempfile.TemporaryDirectory(prefix="e2e-native-") as directory:
        for name, data in case.files.items():
            put(os.path.join(directory, name), data)
        run = subprocess.run([native] + list(case.args), cwd=directory, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60,
                             env=run_environment(case))
        return run.stdout
