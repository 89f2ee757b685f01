#!/usr/bin/env python3
"""The Windows package on DOS under HX, as a user runs it: the zip unpacked
with unzip into a fresh folder that becomes C:\\, HX's files on PATH (from
../shared/dos/hx), a MSVCRT.DLL beside WINDIGST.EXE (ours, the test DLL of
the mingw preset: the package has none and never will), then HDPMI32 -r,
HXLDR32 and WINDIGST with its arguments, in DOSBox or on FreeDOS in QEMU
under JEMMEX (--runner). Every byte printed, every errorlevel and every file
left behind is checked; the steps are tests/exe-win32/hx/hx_session.py's.

    hx_test.py --build-root build/dist --dll build/mingw/tests/msvcrt-dll/dll/msvcrt.dll
               [--runner dosbox|freedos]
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import package_files as pf  # noqa: E402

sys.path.insert(0, os.path.join(pf.ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(pf.ROOT, "tests", "exe-win32", "hx"))
import cases  # noqa: E402
import expected as e  # noqa: E402
import support  # noqa: E402
import hx_session as hx  # noqa: E402

DATA = cases.pattern(10000)
ABC = {"ABC.TXT": b"abc"}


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--dll", required=True, help="the test msvcrt.dll of the mingw preset")
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    what = "the Windows package under HX on %s" % hx.RUNNERS[args.runner]
    folder = hx.hx_or_skip(what, args.runner)
    if not os.path.isfile(args.dll):
        print("FAIL %s: no test DLL %s (cmake --preset mingw && cmake --build --preset mingw)" % (what, args.dll))
        return 1
    with tempfile.TemporaryDirectory(prefix="windigst-hx-") as work:
        unpacked = os.path.join(work, "zip")
        pf.unpack(pf.package(args.build_root, "win"), unpacked)
        members = sorted(os.listdir(unpacked))
        with open(os.path.join(unpacked, "DIGEST.TXT"), "rb") as f:
            manual = f.read()
        # The zip's other members beside the program at C:\, as unpacked there.
        beside = {name: os.path.join(unpacked, name) for name in members if name != "WINDIGST.EXE"}
        platform = hx.Platform(args.runner, folder, os.path.join(unpacked, "WINDIGST.EXE"), args.dll, beside)
        table = rows(manual)
        steps = [hx.Step(list(a), dict(files)) for _, a, files, _, _ in table]
        dones, problem, said = platform.run(steps, boots=2)

    failed = 0
    for (name, _, _, want, after), done in zip(table, dones):
        problems = []
        if done.output is None or not e.timed_match(want, done.output):
            problems.append("printed %r,\n    expected %r" % (done.output, want))
        if done.errorlevel != 0:
            problems.append("errorlevel %r, expected 0" % done.errorlevel)
        if done.after != after:
            problems.append("its folder holds %r, expected %r" % (sorted(done.after), sorted(after)))
        failed += support.report("WINDIGST under HX: %s" % name, problems)
    failed = hx.with_session(platform, failed, problem, said)
    print("%s (members %s): %s" % (hx.RUNNERS[args.runner], ", ".join(members),
                                   "ok" if not failed else "%d check(s) failed" % failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
