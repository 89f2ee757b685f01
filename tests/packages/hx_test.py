#!/usr/bin/env python3
"""The Windows package on DOS under HX, as a user runs it, with nothing but
HX's runtime and the zip's own files: the zip unpacked with unzip into a
fresh folder that becomes C:\\, HX's files on PATH (from ../shared/dos/hx),
then HDPMI32 -r, HXLDR32 and WINDIGST with its arguments, in DOSBox or on
FreeDOS in QEMU under JEMMEX (--runner). Three sessions, as the manual has
it: the zip's DOS\\MSVCRT.DLL copied beside WINDIGST.EXE (every row); left in
DOS\\ with that folder on PATH; and left in DOS\\ alone, where HX's loader
finds no MSVCRT.DLL and prints its three lines (errorlevel 254). Then the
end-to-end table and the real-file rows (tests/exe_win32/hx/hx_e2e.py) with
the zip's WINDIGST.EXE and its DOS\\MSVCRT.DLL copied beside it. Every byte
printed, every errorlevel and every file left behind is checked; the steps
are tests/harness/hx_session.py's.

    hx_test.py --build-root build/dist [--runner dosbox|freedos]
"""
import argparse
import os
import subprocess
import sys
import tempfile

from tests.packages import package_files as pf

from tests.harness import cases
from tests.harness import expected as e
from tests.harness import support
from tests.harness import hx_session as hx

HX_E2E = ["-m", "tests.exe_win32.hx.hx_e2e"]

DATA = cases.pattern(10000)
ABC = {"ABC.TXT": b"abc"}
DLL = "DOS/MSVCRT.DLL"  # in the zip
# HX's loader without a MSVCRT.DLL to load; WINDIGST never starts.
NO_DLL = (b"DPMILD32: Module=msvcrt.dll\r\n"
          b"DPMILD32: File not found error\r\n"
          b"DPMILD32: msvcrt.dll: cannot load PE file\r\n")
NO_DLL_LEVEL = 254


def hashed(name, data, size_override=None):
    return support.hashed(name, data, "win", size_override)


def rows(manual):
    """name, arguments, files of the step's folder, output, the folder afterwards."""
    taken = dict(ABC, **{"OUT.TXT": b"taken\r\n"})
    return [
        ("a file in the current folder", [b"abc.txt"], ABC, hashed(b"ABC.TXT", b"abc"), ABC),
        ("decimal override with apostrophes", [b"DATA.BIN", b"#1'000"], {"DATA.BIN": DATA},
         hashed(b"DATA.BIN", DATA, 1000), {"DATA.BIN": DATA}),
        ("hexadecimal override", [b"DATA.BIN", b"$3E8"], {"DATA.BIN": DATA}, hashed(b"DATA.BIN", DATA, 1000),
         {"DATA.BIN": DATA}),
        ("result file whose name is taken", [b"ABC.TXT", b"OUT.TXT"], taken,
         hashed(b"ABC.TXT", b"abc") + e.writing(b"OUT.TXT", b"OUU.TXT"),
         dict(taken, **{"OUU.TXT": e.result_text(b"ABC.TXT", b"abc")})),
        # Its first 8 KiB: a size whose text the table holds, whatever the
        # manual's length is after its next edit.
        ("the package's own manual, by its path", [b"\\DIGEST.TXT", b"#8192"], {},
         hashed(b"\\DIGEST.TXT", manual, 8192), {}),
        ("no arguments", [], {}, e.BANNER + e.fatal_arguments(b"No"), {}),
    ]


def unpacked_files(unpacked):
    """The zip's files as unpacked, DOS path with "/" -> path on this machine."""
    files = {}
    for directory, _, names in os.walk(unpacked):
        for name in names:
            path = os.path.join(directory, name)
            files[os.path.relpath(path, unpacked).replace(os.sep, "/")] = path
    return files


def sessions(manual):
    """name, where MSVCRT.DLL goes (a DOS name beside the program, or None
    to leave the zip as unpacked), the PATH, its rows (name, arguments, files,
    output, errorlevel, the folder afterwards)."""
    table = [row + (0,) for row in rows(manual)]
    abc = table[0]
    return [
        ("DOS\\MSVCRT.DLL copied beside WINDIGST.EXE", "MSVCRT.DLL", hx.PATH,
         [(n, a, f, out, level, after) for n, a, f, out, after, level in table]),
        ("DOS\\MSVCRT.DLL left in its folder, on PATH", None, hx.PATH + b";C:\\DOS",
         [(abc[0], abc[1], abc[2], abc[3], 0, abc[4])]),
        ("DOS\\MSVCRT.DLL left in its folder, not on PATH", None, hx.PATH,
         [("a file in the current folder", [b"ABC.TXT"], ABC, NO_DLL, NO_DLL_LEVEL, ABC)]),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    what = "the Windows package under HX on %s" % hx.RUNNERS[args.runner]
    folder = hx.hx_or_skip(what, args.runner)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="windigst-hx-") as work:
        unpacked = os.path.join(work, "zip")
        pf.unpack(pf.package(args.build_root, "win"), unpacked)
        files = unpacked_files(unpacked)
        members = sorted(files)
        if DLL not in files:
            print("FAIL the zip holds no %s (members %s)" % (DLL, ", ".join(members)))
            return 1
        with open(files["DIGEST.TXT"], "rb") as f:
            manual = f.read()
        for label, copy_to, path, table in sessions(manual):
            # The zip's other members at C:\ as unpacked there, and the user's copy.
            beside = {name: where for name, where in files.items() if name != "WINDIGST.EXE"}
            if copy_to:
                beside[copy_to] = files[DLL]
            platform = hx.Platform(args.runner, folder, files["WINDIGST.EXE"], None, beside, path=path)
            steps = [hx.Step(list(a), dict(f), levels=256) for _, a, f, _, _, _ in table]
            dones, problem, said = platform.run(steps, boots=2)
            session_failed = 0
            for (name, _, _, want, level, after), done in zip(table, dones):
                problems = []
                if done.output is None or not e.timed_match(want, done.output):
                    problems.append("printed %r,\n    expected %r" % (done.output, want))
                if done.errorlevel != level:
                    problems.append("errorlevel %r, expected %d" % (done.errorlevel, level))
                if done.after != after:
                    problems.append("its folder holds %r, expected %r" % (sorted(done.after), sorted(after)))
                session_failed += support.report("WINDIGST under HX, %s: %s" % (label, name), problems)
            failed += hx.with_session(platform, session_failed, problem, said)
        table = subprocess.run([sys.executable, *HX_E2E, "--exe", files["WINDIGST.EXE"], "--dll", files[DLL],
                                "--runner", args.runner], cwd=pf.ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=270)
        print(table.stdout.decode(errors="replace"), end="")
        failed += support.report("the end-to-end table and the real-file rows with the zip's files, under HX",
                            [] if table.returncode == 0 else ["hx_e2e.py ended with %d" % table.returncode])
    print("%s (members %s): %s" % (hx.RUNNERS[args.runner], ", ".join(members),
                                   "ok" if not failed else "%d check(s) failed" % failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
