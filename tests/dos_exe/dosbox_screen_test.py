#!/usr/bin/env python3
"""dosdigest.exe on DOSBox's real text screen: our probe paints the screen
yellow on blue and puts the cursor on a row, dosdigest runs with its output
on the console (screen mode), and the probe reads text memory and the BIOS
cursor back. Every character cell that dosdigest wrote must hold its text in
light grey on black (attribute 7), cells it did not write keep the paint,
rows scrolled in at the bottom are blank light grey on black, and the cursor
waits behind the output.

    dosbox_screen_test.py --exe dosdigest.exe --probe probe.exe      (needs DPMI_HOST)
"""
import argparse
import os
import sys
import tempfile

from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness.screen import ABC, STARTS, dump_problems, expected_screen
from tests.harness.support import report

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("screen mode in DOSBox")
    output = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)

    with tempfile.TemporaryDirectory(prefix="dos-screen-") as work:
        # Everything on the screen, from C:\\; the probe's dumps land there.
        runs = []
        for index, (_, row) in enumerate(STARTS):
            runs += [box.Run([b"PAINT", b"%d" % row], program=b"PROBE.EXE", cwd=b"\\", screen=True, levels=2),
                     box.Run([b"ABC.TXT"], program=box.PROGRAM.encode(), cwd=b"\\", screen=True, levels=2),
                     box.Run([b"DUMP", b"SCREEN%d.BIN" % index], program=b"PROBE.EXE", cwd=b"\\", screen=True,
                             levels=2)]
        session = box.Session(args.exe, beside={"PROBE.EXE": args.probe, "HDPMI32.EXE": host, "ABC.TXT": ABC},
                              work=work)
        outcome = session.run(runs)
        said = (outcome.problem or "") + outcome.console
        drive = outcome.drive

        failed = 0
        for index, (name, row) in enumerate(STARTS):
            path = os.path.join(drive, "SCREEN%d.BIN" % index)
            dump = box.read(path) if os.path.exists(path) else b""
            problems = dump_problems(dump, *expected_screen(output, row))
            failed += report(name, problems)
        if failed:
            print("DOSBox said:\n" + said)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
