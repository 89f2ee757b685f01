#!/usr/bin/env python3
"""The Windows package as a user meets it: unpacked with unzip into a fresh
folder, WINDIGST typed at cmd's prompt (and WINDIGST.EXE started directly),
in a Wine prefix of its own. Every byte printed and every file left behind is
checked against the end-to-end table's rules, and so is the banner's version.

    wine_test.py --build-root build/dist --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import package_files as pf  # noqa: E402

sys.path.insert(0, os.path.join(pf.ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(pf.ROOT, "tests", "exe-win32"))
import cases  # noqa: E402
import expected as e  # noqa: E402
import support  # noqa: E402
import wine_env  # noqa: E402
import wine_session  # noqa: E402

DATA = cases.pattern(10000)
MANUAL_PART = 8192
FILES = {"ABC.TXT": b"abc", "DATA.BIN": DATA, "OUT.TXT": b"taken\r\n"}


def hashed(name, data, size_override=None):
    return support.hashed(name, data, "win", size_override)


# name, through cmd, arguments, expected output, files expected afterwards
ROWS = [
    ("cmd: one file", True, ["WINDIGST", "abc.txt"], hashed(b"ABC.TXT", b"abc"), {}),
    ("cmd: wildcard that matches one file", True, ["WINDIGST", "AB?.TXT"], hashed(b"ABC.TXT", b"abc"), {}),
    ("cmd: decimal override with apostrophes", True, ["WINDIGST", "DATA.BIN", "#1'000"],
     hashed(b"DATA.BIN", DATA, 1000), {}),
    ("cmd: hexadecimal override", True, ["WINDIGST", "DATA.BIN", "$3E8"], hashed(b"DATA.BIN", DATA, 1000), {}),
    ("cmd: result file whose name is taken", True, ["WINDIGST", "ABC.TXT", "OUT.TXT"],
     hashed(b"ABC.TXT", b"abc") + e.writing(b"OUT.TXT", b"OUU.TXT"),
     {"OUT.TXT": b"taken\r\n", "OUU.TXT": e.result_text(b"ABC.TXT", b"abc")}),
    ("cmd: no arguments", True, ["WINDIGST"], e.BANNER + e.fatal_arguments(b"No"), {}),
    ("cmd: missing file", True, ["WINDIGST", "x.bin"], e.BANNER + e.open_failure(b"X.BIN"), {}),
    ("direct: the package's own manual", False, ["WINDIGST.EXE", "DIGEST.TXT", "MANUAL.MD5", "#8192"], None,
     {"MANUAL.MD5": None}),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "prefix")
    if wine_session.start(prefix) != 0:
        print("FAIL no Wine prefix")
        return 1
    banner = "| windigest / dosdigest %s - MD5 digest of one file |" % pf.version()
    failed = 0
    try:
        for index, (name, through_cmd, command, want, after) in enumerate(ROWS):
            folder = os.path.join(work, "unpacked%d" % index)
            pf.unpack(pf.package(args.build_root, "win"), folder)
            for file_name, data in FILES.items():
                support.put(os.path.join(folder, file_name), data)
            before = support.files_of(folder)
            line = (["wine", "cmd", "/c"] if through_cmd else ["wine"]) + command
            run = subprocess.run(line, cwd=folder, env=wine_env.environment(prefix), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            problems = []
            if want is None:
                with open(os.path.join(folder, "DIGEST.TXT"), "rb") as f:
                    manual = f.read()
                # Its first 8 KiB: a size whose text the table holds, whatever
                # the manual's length is after its next edit.
                want = hashed(b"DIGEST.TXT", manual, MANUAL_PART) + e.writing(b"MANUAL.MD5")
                after = {"MANUAL.MD5": e.result_text(b"DIGEST.TXT", manual[:MANUAL_PART])}
            if run.stdout != want:
                problems.append("printed %r,\n    expected %r" % (run.stdout, want))
            if banner.encode() not in run.stdout.split(e.CRLF):
                problems.append("no banner line of version %s" % pf.version())
            if run.returncode != 0:
                problems.append("return code %d" % run.returncode)
            problems += support.folder_problems(before, support.files_of(folder), after, same_case=True)
            failed += support.report(name, problems)
    finally:
        wine_session.stop(prefix)
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
