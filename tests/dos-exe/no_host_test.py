#!/usr/bin/env python3
"""dosdigest.exe on DOS with no DPMI host active and none to be found
(DOSBox, headless): the loader's one line on a redirected standard output
and its return code, for several ways of starting the program. The driver
must never run, so nothing of its banner appears and no file is written.

    no_host_test.py --exe dosdigest.exe
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_session as box  # noqa: E402

MESSAGE = b"Load error: no DPMI - Get csdpmi*b.zip\r\n"

RUNS = [
    ("no-arguments", "DD.EXE"),
    ("input-and-output", "DD.EXE ABC.TXT OUT.TXT"),
    ("from-another-directory", "cd SUB\n..\\DD.EXE ..\\ABC.TXT\ncd .."),
    ("by-path-search", "SET PATH=C:\\BIN\nDD2 ABC.TXT\nSET PATH="),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="dos-no-host-") as work:
        drive = os.path.join(work, "c")
        for sub in ("SUB", "BIN"):
            os.makedirs(os.path.join(drive, sub))
        shutil.copyfile(args.exe, os.path.join(drive, "DD.EXE"))
        shutil.copyfile(args.exe, os.path.join(drive, "BIN", "DD2.EXE"))
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(b"abc")
        commands = ["SET PATH="]
        for index, (_, command) in enumerate(RUNS):
            lines = command.split("\n")
            # The redirection goes on the line that starts the program.
            starts = [i for i, line in enumerate(lines) if "DD" in line][0]
            lines[starts] += " > \\OUT%d.TXT" % index
            commands += lines[:starts + 1] + box.errorlevel_lines("\\RC%d.TXT" % index) + lines[starts + 1:]
        said = box.run(work, drive, commands)

        failed = 0
        for index, (name, _) in enumerate(RUNS):
            problems = []
            out = os.path.join(drive, "OUT%d.TXT" % index)
            rc = os.path.join(drive, "RC%d.TXT" % index)
            printed = box.read(out) if os.path.exists(out) else None
            level = int(box.read(rc).strip()) if os.path.exists(rc) else None
            if printed != MESSAGE:
                problems.append("printed %r, expected %r" % (printed, MESSAGE))
            if level is None or not 102 <= level <= 110:
                problems.append("return code %s, expected 102 to 110" % level)
            print("%s %s (return code %s)" % ("FAIL" if problems else "ok  ", name, level))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
        if os.path.exists(os.path.join(drive, "OUT.TXT")):
            print("FAIL a result file was written")
            failed += 1
        if failed:
            print("DOSBox said:\n" + said)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
