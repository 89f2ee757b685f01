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
import shutil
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
        drive = os.path.join(work, "c")
        os.mkdir(drive)
        shutil.copyfile(args.probe, os.path.join(drive, "PROBE.EXE"))
        box.put_host(host, drive)
        commands = ["SET PROBEVAR=probe value", "PROBE.EXE CHECK tail-words > CHECK.TXT"]
        commands += box.errorlevel_lines("CHECKRC.TXT", 0, 3)
        for code in (0, 7, 255):
            commands.append("PROBE.EXE EXIT %d" % code)
            commands += box.errorlevel_lines("EXIT%d.TXT" % code)
        commands.append("PROBE.EXE STDERR ERR.TXT > ERROUT.TXT")
        commands.append("PROBE.EXE NOMEM NOMEM.TXT > NOMEMOUT.TXT")
        commands += box.errorlevel_lines("NOMEMRC.TXT", 0, 3)
        said = box.run(work, drive, commands)

        problems = []
        check_path = os.path.join(drive, "CHECK.TXT")
        printed = box.read(check_path).decode("latin-1") if os.path.exists(check_path) else ""
        print(printed.replace("\r\n", "\n"), end="")
        lines = printed.split("\r\n")
        if any(line.startswith("FAIL") for line in lines):
            problems.append("the probe reported failed checks")
        if "all checks passed" not in lines:
            problems.append("the probe did not finish its checks")
        elif lines[-2:] != ["ok   exit routine ran", ""]:
            problems.append("the exit routine did not run last, at the end of the program")
        level = os.path.join(drive, "CHECKRC.TXT")
        if not os.path.exists(level) or box.read(level).strip() != b"0":
            problems.append("return code after the checks is not 0")
        for code in (0, 7, 255):
            path = os.path.join(drive, "EXIT%d.TXT" % code)
            got = box.read(path).strip().decode() if os.path.exists(path) else "none"
            if got != str(code):
                problems.append("terminate(%d) gave return code %s" % (code, got))
        error_line = b"the run time's error line\r\n"
        for name, want in (("ERR.TXT", error_line), ("ERROUT.TXT", b"")):
            path = os.path.join(drive, name)
            got = box.read(path) if os.path.exists(path) else None
            if got != want:
                problems.append("error line: %s holds %r, expected %r" % (name, got, want))
        # A refused operator new: the line on handle 2, return code 1, and
        # nothing after it.
        for name, want in (("NOMEM.TXT", b"Out of memory\r\n"), ("NOMEMOUT.TXT", b""), ("NOMEMRC.TXT", b"1")):
            path = os.path.join(drive, name)
            got = box.read(path) if os.path.exists(path) else None
            if name.endswith("RC.TXT") and got is not None:
                got = got.strip()
            if got != want:
                problems.append("out of memory: %s holds %r, expected %r" % (name, got, want))
        if report("the run time in DOSBox", problems):
            print("DOSBox said:\n" + said)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
