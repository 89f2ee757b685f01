#!/usr/bin/env python3
"""The end-to-end table (tests/harness/cases.py) run by dosdigest.exe in DOSBox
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
import os
import shutil
import sys
import tempfile

from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness.dos_rows import dos_argument, dos_rows, native_or_none, native_output, output_problems
from tests.harness.support import files_of, folder_problems, put, report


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
