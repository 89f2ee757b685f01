#!/usr/bin/env python3
"""Starts windigest.exe on plain DOS (DOSBox, headless, no Win32 extender) and
checks what its real-mode stub does: the exact bytes it writes to a redirected
standard output and its return code, seen through "if errorlevel".

    dos_stub_test.py --exe windigest.exe
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from tests.harness.support import report

MESSAGE = b"Need HX-DOS Extender to run !\r\n"

# How the program is started on DOS; the stub must not care about arguments.
RUNS = [
    ("no-arguments", "WD.EXE"),
    ("with-arguments", "WD.EXE ABC.TXT OUT.TXT #100"),
    ("long-name-alias", "WINDIG~1.EXE ABC.TXT"),
]


def batch_for(runs):
    """autoexec lines: each run redirected to OUTn.TXT, its errorlevel bracket to RCn.TXT."""
    lines = ["@echo off"]
    for index, (_, command) in enumerate(runs):
        out, rc = "OUT%d.TXT" % index, "RC%d.TXT" % index
        lines += [
            "%s > %s" % (command, out),
            "if errorlevel 2 goto high%d" % index,
            "if errorlevel 1 goto one%d" % index,
            "echo 0>%s" % rc,
            "goto done%d" % index,
            ":high%d" % index,
            "echo 2 or more>%s" % rc,
            "goto done%d" % index,
            ":one%d" % index,
            "echo 1>%s" % rc,
            ":done%d" % index,
        ]
    return lines + ["exit"]


def configuration(drive, runs):
    return "\n".join([
        "[sdl]", "fullscreen=false", "output=surface",
        "[dosbox]", "machine=svga_s3", "memsize=16",
        "[cpu]", "core=normal", "cycles=max",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[serial]", "serial1=disabled", "serial2=disabled",
        "[autoexec]", "mount c %s" % drive, "c:",
    ] + batch_for(runs)) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--timeout", type=int, default=120)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="dos-stub-") as work:
        drive = os.path.join(work, "c")
        os.mkdir(drive)
        shutil.copyfile(args.exe, os.path.join(drive, "WD.EXE"))
        shutil.copyfile(args.exe, os.path.join(drive, "windigest.exe"))
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(b"abc")
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(drive, RUNS))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
        try:
            box = subprocess.run(["dosbox", "-conf", conf, "-exit"], cwd=work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=args.timeout)
        except subprocess.TimeoutExpired:
            print("FAIL DOSBox did not end within %d s" % args.timeout)
            return 1

        failed = 0
        for index, (name, command) in enumerate(RUNS):
            problems = []
            out_path = os.path.join(drive, "OUT%d.TXT" % index)
            rc_path = os.path.join(drive, "RC%d.TXT" % index)
            if not os.path.exists(out_path) or not os.path.exists(rc_path):
                problems.append("the batch left no output (is DOSBox working?)")
            else:
                with open(out_path, "rb") as f:
                    printed = f.read()
                with open(rc_path, "rb") as f:
                    level = f.read().strip()
                if printed != MESSAGE:
                    problems.append("printed %r, expected %r" % (printed, MESSAGE))
                if level != b"1":
                    problems.append("return code %s, expected 1" % level.decode(errors="replace"))
            failed += report("%s: %s" % (name, command), problems)
        if failed:
            print("DOSBox said:\n" + box.stdout.decode(errors="replace"))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
