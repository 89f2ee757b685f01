#!/usr/bin/env python3
"""The end-to-end table (tests/e2e/cases.py) run by dosdigest.exe in DOSBox
under the DPMI host, in one session: each row in its own directory, its
standard output redirected to a file. Every byte of the output and of the
files left behind must match the table, and the output must also match the
native dosdigest's on the same row when that program is given.

    e2e_dosbox.py --exe dosdigest.exe [--native build/dev/.../dosdigest]   (needs DPMI_HOST)

Rows that DOS cannot express (a command line longer than the 126 bytes of the
command tail, names that are not 8.3, characters the shell takes for itself)
are listed as skipped, with the reason.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases  # noqa: E402
import dosbox_session as box  # noqa: E402
import expected as e  # noqa: E402
from run_cases import run_environment, show  # noqa: E402
from support import files_of, folder_problems, put, report  # noqa: E402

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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native", default="")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    host = box.host_or_skip("end-to-end table in DOSBox")
    native = native_or_none(args.native)
    if native is None:
        return 1
    rows = dos_rows(args.only)

    with tempfile.TemporaryDirectory(prefix="dos-e2e-") as work:
        drive = os.path.join(work, "c")
        for sub in ("T", "O"):
            os.makedirs(os.path.join(drive, sub))
        shutil.copyfile(args.exe, os.path.join(drive, box.PROGRAM))
        # No host resident: every row's start has the loader start the host
        # beside the program, which leaves when the row's run ends.
        box.put_host(host, drive)
        commands = []
        befores = []
        for index, case in enumerate(rows):
            directory = os.path.join(drive, "T", "C%03d" % index)
            os.mkdir(directory)
            for name, data in case.files.items():
                put(os.path.join(directory, name), data)
            befores.append(files_of(directory))
            line = b"\\" + box.PROGRAM.encode() + b" " + b" ".join(dos_argument(a) for a in case.args) + b" > \\O\\C%03d.OUT" % index
            # DOSBox opens a redirection even when the "if" is false: jump round it.
            # The row's environment, set before its run and cleared after.
            setting = [b"set %s=%s" % (k.encode(), v.encode()) for k, v in sorted(case.env.items())]
            clearing = [b"set %s=" % k.encode() for k in sorted(case.env)]
            commands += setting + [b"cd \\T\\C%03d" % index, line,
                         b"if errorlevel 1 goto nonzero%03d" % index, b"goto next%03d" % index,
                         b":nonzero%03d" % index, b"echo nonzero> \\O\\C%03d.RC" % index,
                         b":next%03d" % index, b"cd \\"] + clearing
        said = box.run(work, drive, commands, timeout=280)

        failed = 0
        for index, case in enumerate(rows):
            out_path = os.path.join(drive, "O", "C%03d.OUT" % index)
            printed = box.read(out_path) if os.path.exists(out_path) else None
            problems = output_problems(case, printed, native_output(native, case) if native else None)
            if os.path.exists(os.path.join(drive, "O", "C%03d.RC" % index)):
                problems.append("return code not 0")
            directory = os.path.join(drive, "T", "C%03d" % index)
            problems += folder_problems(befores[index], files_of(directory), case.after)
            failed += report(case.name, problems)
        if failed:
            print("DOSBox said:\n" + said)
        print("%d of the rows failed" % failed if failed else "every row that DOS can express passed")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
