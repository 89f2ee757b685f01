#!/usr/bin/env python3
"""Runs our probe program in DOSBox under the DPMI host: it checks the run
time from the inside (loader block, .bss, constructors, DS limit, transfer
buffer, a 900 KiB stack frame, the heap, memory functions, 64-bit division,
real-mode interrupts, descriptors, the tick count, command tail, environment,
exit routines) and prints one line per check. Also the return code of the
DOS terminate service, that the run time's error line goes to handle 2, and
that an operator new the host cannot meet ends the program with "Out of
memory" on handle 2 and return code 1.

    runtime_test.py --probe probe.exe      (needs DPMI_HOST)
"""
import argparse
import os
import sys
import tempfile

from tests.harness import dosbox_session as box

from tests.harness.support import report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("run-time checks in DOSBox")

    with tempfile.TemporaryDirectory(prefix="dos-runtime-") as work:
        # Every run from C:\\, where the probe writes its files.
        def probe(*args, levels=None, screen=False, env=None):
            return box.Run(list(args), program=b"PROBE.EXE", cwd=b"\\", levels=levels, screen=screen, env=env or {})
        runs = [probe(b"CHECK", b"tail-words", levels=4, env={"PROBEVAR": "probe value"})]
        runs += [probe(b"EXIT", b"%d" % code, screen=True) for code in (0, 7, 255)]
        runs += [probe(b"STDERR", b"ERR.TXT"), probe(b"NOMEM", b"NOMEM.TXT", levels=4)]
        session = box.Session(args.probe, "PROBE.EXE", beside={"HDPMI32.EXE": host}, work=work)
        outcome = session.run(runs)
        said = outcome.console
        check, exits, error, nomem = outcome.results[0], outcome.results[1:4], outcome.results[4], outcome.results[5]
        drive = outcome.drive

        problems = [outcome.problem] if outcome.problem else []
        printed = check.output.decode("latin-1") if check.output is not None else ""
        print(printed.replace("\r\n", "\n"), end="")
        lines = printed.split("\r\n")
        if any(line.startswith("FAIL") for line in lines):
            problems.append("the probe reported failed checks")
        if "all checks passed" not in lines:
            problems.append("the probe did not finish its checks")
        elif lines[-2:] != ["ok   exit routine ran", ""]:
            problems.append("the exit routine did not run last, at the end of the program")
        if check.errorlevel != 0:
            problems.append("return code after the checks is not 0")
        for code, done in zip((0, 7, 255), exits):
            got = "none" if done.errorlevel is None else str(done.errorlevel)
            if got != str(code):
                problems.append("terminate(%d) gave return code %s" % (code, got))
        error_line = b"the run time's error line\r\n"
        err_path = os.path.join(drive, "ERR.TXT")
        for name, got, want in (("ERR.TXT", box.read(err_path) if os.path.exists(err_path) else None, error_line),
                                ("ERROUT.TXT", error.output, b"")):
            if got != want:
                problems.append("error line: %s holds %r, expected %r" % (name, got, want))
        # A refused operator new: the line on handle 2, return code 1, and
        # nothing after it.
        nomem_path = os.path.join(drive, "NOMEM.TXT")
        for name, got, want in (("NOMEM.TXT", box.read(nomem_path) if os.path.exists(nomem_path) else None,
                                 b"Out of memory\r\n"), ("NOMEMOUT.TXT", nomem.output, b""),
                                ("NOMEMRC.TXT", None if nomem.errorlevel is None else b"%d" % nomem.errorlevel, b"1")):
            if got != want:
                problems.append("out of memory: %s holds %r, expected %r" % (name, got, want))
        if report("the run time in DOSBox", problems):
            print("DOSBox said:\n" + said)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
