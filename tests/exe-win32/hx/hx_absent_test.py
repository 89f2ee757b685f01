#!/usr/bin/env python3
"""windigest.exe started on DOS as WINDIGST.EXE (DOSBox) when HX cannot take
it: with no extender at all, and with HX's DPMI host resident but not its PE
loader (HXLDR32). Both times the real-mode stub must print exactly its line
on the redirected standard output and end with return code 1; once HXLDR32
is loaded, the same command runs the program (return code 0).

    hx_absent_test.py --exe windigest.exe --dll msvcrt.dll
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
import hx_session as hx  # noqa: E402
import expected as e  # noqa: E402

MESSAGE = b"Need HX-DOS Extender to run !\r\n"
ABC = b"abc"
RAN = e.BANNER + e.measured(3, "win") + e.report(b"ABC.TXT", ABC, 3)

# name, batch lines before the run, the output, the return code.
STAGES = [
    ("no-extender", [], MESSAGE, 1),
    ("host-without-the-loader", ["set PATH=C:\\HX", "HDPMI32 -r > NUL"], MESSAGE, 1),
    ("loader-loaded-runs-it", ["HXLDR32 > NUL"], RAN, 0),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe's stub without HX in DOSBox")
    with tempfile.TemporaryDirectory(prefix="hx-absent-") as work:
        drive = os.path.join(work, "c")
        hx.lay_out(drive, hx_dir, args.exe, args.dll)
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(ABC)
        commands = []
        for index, (_, before, _, _) in enumerate(STAGES):
            commands += before + ["WINDIGST ABC.TXT > OUT%d.TXT" % index]
            commands += hx.box.errorlevel_lines("RC%d.TXT" % index, 0, 3)
        said = hx.run(work, drive, commands)
        failed = 0
        for index, (name, _, want, code) in enumerate(STAGES):
            problems = []
            out_path, rc_path = os.path.join(drive, "OUT%d.TXT" % index), os.path.join(drive, "RC%d.TXT" % index)
            if not os.path.exists(out_path) or not os.path.exists(rc_path):
                problems.append("the batch left no output")
            else:
                printed, level = hx.box.read(out_path), hx.box.read(rc_path).strip()
                if printed != want:
                    problems.append("printed %r, expected %r" % (printed, want))
                if level != b"%d" % code:
                    problems.append("return code %s, expected %d" % (level.decode(errors="replace"), code))
            print("%s %s" % ("FAIL" if problems else "ok  ", name))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
        if failed:
            print("DOSBox said:\n" + said)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
