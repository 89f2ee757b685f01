#!/usr/bin/env python3
"""The Windows package as a user meets it: unpacked with unzip into a fresh
folder, WINDIGST typed at cmd's prompt (and WINDIGST.EXE started directly),
in a Wine prefix of its own. Every byte printed and every file left behind is
checked against the end-to-end table's rules, and so is the banner's version.
With Wine's trace of loaded DLLs (WINEDEBUG=+loaddll), started directly and
from cmd: WINDIGST's process loads Wine's own msvcrt.dll from system32, and no
process loads the zip's DOS\\MSVCRT.DLL or any other msvcrt.dll.

    wine_test.py --build-root build/dist --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

from tests.packages import package_files as pf

from tests.harness import cases
from tests.harness import expected as e
from tests.harness import support
from tests.harness import wine_env
from tests.harness import wine_session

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


SYSTEM_MSVCRT = "c:\\windows\\system32\\msvcrt.dll"
# 0024:trace:loaddll:build_module Loaded L"C:\\windows\\system32\\msvcrt.dll" at 65680000: builtin
LOADED = re.compile(r'^([0-9a-f]+):trace:loaddll:\w+ Loaded L"(.*)" at ', re.M)


def loaded(trace):
    """(process, path) of every module that Wine's trace says it loaded."""
    return [(process, path.replace("\\\\", "\\")) for process, path in LOADED.findall(trace)]


def msvcrt_problems(folder, prefix):
    """Runs the unpacked zip's WINDIGST as a user does, directly and from cmd,
    and reads which msvcrt.dll each process loaded."""
    problems = []
    for through_cmd in (False, True):
        how = "from cmd" if through_cmd else "directly"
        line = (["wine", "cmd", "/c", "WINDIGST"] if through_cmd else ["wine", "WINDIGST.EXE"]) + ["ABC.TXT"]
        env = dict(wine_env.environment(prefix), WINEDEBUG="+loaddll")
        run = subprocess.run(line, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        if run.stdout != hashed(b"ABC.TXT", b"abc") or run.returncode != 0:
            problems.append("%s: return code %d, printed %r" % (how, run.returncode, run.stdout))
        modules = loaded(run.stderr.decode("latin-1"))
        crts = sorted({path for _, path in modules if path.lower().endswith("\\msvcrt.dll")})
        if [path.lower() for path in crts] != [SYSTEM_MSVCRT]:
            problems.append("%s: msvcrt.dll loaded from %s, expected %s alone" % (how, crts, SYSTEM_MSVCRT))
        ours = {process for process, path in modules if path.upper().endswith("\\WINDIGST.EXE")}
        if not through_cmd and not ours:
            problems.append("%s: the trace shows no WINDIGST.EXE loaded" % how)
        mine = [path for process, path in modules if process in ours and path.lower().endswith("\\msvcrt.dll")]
        if not through_cmd and [path.lower() for path in mine] != [SYSTEM_MSVCRT]:
            problems.append("%s: WINDIGST's process loaded msvcrt.dll from %s" % (how, mine))
    return problems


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
        folder = os.path.join(work, "unpacked-msvcrt")
        pf.unpack(pf.package(args.build_root, "win"), folder)
        with open(os.path.join(folder, "ABC.TXT"), "wb") as f:
            f.write(b"abc")
        failed += support.report("WINDIGST takes Wine's msvcrt.dll, never the zip's DOS\\MSVCRT.DLL",
                                 msvcrt_problems(folder, prefix))
    finally:
        wine_session.stop(prefix)
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
