#!/usr/bin/env python3
"""dosdigest.exe on FreeDOS in QEMU with little memory: QEMU's -m at 2, 3, 4, 5,
6 and 16 MiB, under JEMMEX and under HIMEMX, the host started by the loader
(HDPMI32.EXE beside the program), resident (HDPMI32 -r first) and resident
with its memory from VCPI alone (HDPMI32 -r -v: XMS left aside when both are
there, as under JEMMEX; under HIMEMX alone the same as -r). Each boot
runs the program three times on "abc"; the text screen is saved after each
run, since what goes to the screen (handle 2) is not in the output file.

What each setup does, as measured (QEMU 7.2, HDPMI32 3.18, JEMMEX 5.79,
HIMEMX 3; the loader asks DPMI 0501h for one block of image, .bss and a
1 MiB stack, and makes sure that the heap's first region fits beside it):

  2 MiB  both drivers: the loader's own refusal, return code 108, "not
         enough extended memory (... KiB needed)".
  3 MiB  HIMEMX runs. JEMMEX: 108 as well (HDPMI under JEMMEX grants the
         block but has no room for the heap's first region beside it).
  4 MiB  HIMEMX runs. JEMMEX: HDPMI32 stops in ring 0 ("Exception 0E in
         ring 0", its register dump as the output, return code 255) in the
         loader's 0501h call, at the first start after boot and at every
         start with the host resident; later starts by the loader run. The
         size of the request does not matter: a stack of 4 KiB, 64 KiB,
         256 KiB or 1 MiB (blocks of 300 to 1320 KiB) stop alike, so
         neither a smaller block nor a block in pieces avoids it. With
         HDPMI32 -r -v every start runs: the fault is in the host's way to
         its memory through XMS. (HDPMI32 -v started by hand before the
         program serves that one run, and the next plain start by the
         loader stops again.)
  5 and up  both run.

With --windigest, windigest.exe under HX instead (HX loaded as a user loads
it: HDPMI32 -r, or HDPMI32 -r -v, then HXLDR32; our MSVCRT.DLL beside the
program), one run on "abc" saved to OUT.TXT in each setup, as measured (the
manual, section 8, says what to use instead):

  2 MiB  any driver or none: "DPMILD32: C:\\WINDIGST.EXE: out of memory", 11.
  3 MiB  HIMEMX and none run. JEMMEX: "DPMILD32: c:\\msvcrt.dll: out of
         memory", "... cannot load PE file", 254.
  4 MiB  JEMMEX: HDPMI32 stops in ring 0 (Exception 0E, 255), as above;
         with HDPMI32 -r -v it runs.
  5 MiB  JEMMEX runs.
And at 32 MiB under JEMMEX, started by our KEEPMEM.COM with only so much
conventional memory free: 20 KiB and less, the stub's "Need HX-DOS Extender
to run !" and 1 although HX is loaded; 24 KiB, the run.

    memory_sizes_freedos.py --exe dosdigest.exe
    memory_sizes_freedos.py --windigest windigest.exe --dll msvcrt.dll
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness import hx_session as hx
from tests.harness.support import report

# KEEPMEM.COM, the loader rows' helper that leaves a given amount of
# conventional memory free.
KEEPMEM_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dos_exe", "helpers",
                              "keepmem.asm")

NAME = "DOSDIGST.EXE"
ABC = b"abc"
RUNS = 3
RAN = "ran"
TOO_LITTLE = "too little extended memory"
NO_HEAP = "no memory for the arguments"
RING_0 = "host stopped in ring 0"

# How the host comes: started by the loader, or by hand first.
HOSTS = {"beside": [], "resident": ["HDPMI32 -r"], "resident -v": ["HDPMI32 -r -v"]}
# (driver, MiB, host) -> what each of the three runs does.
EXPECTED = {}
for driver in ("jemmex", "himemx"):
    for megabytes in (2, 3, 4, 5, 6, 16):
        for host in HOSTS:
            EXPECTED[driver, megabytes, host] = [RAN] * RUNS
    for host in HOSTS:
        EXPECTED[driver, 2, host] = [TOO_LITTLE] * RUNS
for host in HOSTS:
    EXPECTED["jemmex", 3, host] = [TOO_LITTLE] * RUNS
EXPECTED["jemmex", 4, "beside"] = [RING_0] + [RAN] * (RUNS - 1)
EXPECTED["jemmex", 4, "resident"] = [RING_0] * RUNS

MODE = {"jemmex": 2, "himemx": 1}  # HDPMI32 -r's return code: VCPI, XMS
TOO_LITTLE_LINE = re.compile(rb"^C:\\DOSDIGST\.EXE: not enough extended memory \(\d+ KiB needed\)\r\n$")
NO_HEAP_LINE = b"No memory to gather arguments"
RING_0_LINE = b"Exception 0E in ring 0\r\n"
HDPMI_FAILED = 255


def what_happened(result, screen):
    """The kind of a run's outcome, from its output, errorlevel and the screen after it."""
    output, level = result.output or b"", result.errorlevel
    ran = e.BANNER + e.measured(len(ABC), "dos") + e.report(b"ABC.TXT", ABC, len(ABC))
    if output == ran and level == 0:
        return RAN
    if TOO_LITTLE_LINE.match(output) and level == 108:
        return TOO_LITTLE
    if output == b"" and level == 1 and screen and screen[-1] == NO_HEAP_LINE:
        return NO_HEAP
    if output.startswith(RING_0_LINE) and level == HDPMI_FAILED:
        return RING_0
    return "errorlevel %s, output %r, screen ending %r" % (level, output[:200], screen[-2:])


# windigest.exe under HX: (driver, MiB, how HDPMI32 is loaded) -> what the run does.
HX_HOSTS = {"-r": b"HDPMI32 -r", "-r -v": b"HDPMI32 -r -v"}
HX_RAN = e.BANNER + e.measured(len(ABC), "win") + e.report(b"ABC.TXT", ABC, len(ABC)) + e.writing(b"OUT.TXT")
HX_EXPECTED = {
    ("jemmex", 2, "-r"): (b"DPMILD32: C:\\WINDIGST.EXE: out of memory\r\n", 11),
    ("himemx", 2, "-r"): (b"DPMILD32: C:\\WINDIGST.EXE: out of memory\r\n", 11),
    ("none", 2, "-r"): (b"DPMILD32: C:\\WINDIGST.EXE: out of memory\r\n", 11),
    ("jemmex", 3, "-r"): (b"DPMILD32: c:\\msvcrt.dll: out of memory\r\n"
                          b"DPMILD32: c:\\msvcrt.dll: cannot load PE file\r\n", 254),
    ("himemx", 3, "-r"): (HX_RAN, 0),
    ("none", 3, "-r"): (HX_RAN, 0),
    ("jemmex", 4, "-r"): (RING_0_LINE, HDPMI_FAILED),
    ("jemmex", 4, "-r -v"): (HX_RAN, 0),
    ("jemmex", 5, "-r"): (HX_RAN, 0),
}
# Conventional memory left free by KEEPMEM.COM (KiB) -> what the run does.
HX_STUB_LINE = b"Need HX-DOS Extender to run !\r\n"
HX_CONVENTIONAL = {20: (HX_STUB_LINE, 1), 24: (e.BANNER + e.measured(len(ABC), "win")
                                            + e.report(b"ABC.TXT", ABC, len(ABC)), 0)}
HX_FILES = hx.HX_FILES


def hx_problems(want, result):
    printed, level = result.output or b"", result.errorlevel
    if want[0] is RING_0_LINE:
        fits = printed.startswith(RING_0_LINE)
    else:
        fits = e.timed_match(want[0], printed)
    problems = [] if fits else ["printed %r, expected %r" % (printed[:300], want[0])]
    if level != want[1]:
        problems.append("errorlevel %s, expected %d" % (level, want[1]))
    saved = "OUT.TXT" in result.after
    if saved != (want[0] is HX_RAN):
        problems.append("OUT.TXT %s" % ("made" if saved else "not made"))
    return problems


def windigest_sizes(exe, dll, boots):
    hx_dir = hx.hx_or_skip("windigest under HX with little memory", "freedos")
    for driver in ("jemmex", "himemx", "none"):
        fd.files_or_skip("windigest under HX with little memory", driver)
    beside = {"MSVCRT.DLL": dll}
    beside.update({"HX/" + name: os.path.join(hx_dir, name) for name in HX_FILES})
    with tempfile.TemporaryDirectory(prefix="hx-memory-") as work:
        keepmem = os.path.join(work, "KEEPMEM.COM")
        subprocess.run(["nasm", "-f", "bin", "-o", keepmem,
                        KEEPMEM_SOURCE], check=True, timeout=60)

        def boot(setup):
            if setup == "conventional":
                session = fd.Session(exe, "WINDIGST.EXE", "jemmex", beside=dict(beside, **{"KEEPMEM.COM": keepmem}),
                                     start=[b"set PATH=C:\\HX", HX_HOSTS["-r"], b"HXLDR32"])
                return session.run([fd.Run([b"%d" % kib, b"C:\\WINDIGST.EXE", b"ABC.TXT"], {"abc.txt": ABC},
                                           program=b"C:\\KEEPMEM.COM") for kib in sorted(HX_CONVENTIONAL)])
            driver, megabytes, host = setup
            session = fd.Session(exe, "WINDIGST.EXE", driver, beside=beside, memory_mib=megabytes,
                                 start=[b"set PATH=C:\\HX", HX_HOSTS[host], b"HXLDR32"])
            return session.run([fd.Run([b"ABC.TXT", b"OUT.TXT"], {"abc.txt": ABC})])

        setups = sorted(HX_EXPECTED) + ["conventional"]
        with concurrent.futures.ThreadPoolExecutor(boots) as pool:
            outcomes = list(pool.map(boot, setups))
    failed = 0
    for setup, outcome in zip(setups, outcomes):
        if setup == "conventional":
            for kib, result in zip(sorted(HX_CONVENTIONAL), outcome.results):
                want = HX_CONVENTIONAL[kib]
                problems = [] if e.timed_match(want[0], result.output or b"") else [
                    "printed %r, expected %r" % ((result.output or b"")[:300], want[0])]
                if result.errorlevel != want[1]:
                    problems.append("errorlevel %s, expected %d" % (result.errorlevel, want[1]))
                failed += report("windigest under HX with %d KiB of conventional memory free" % kib,
                                 problems + ([outcome.problem] if outcome.problem else []))
            continue
        driver, megabytes, host = setup
        problems = hx_problems(HX_EXPECTED[setup], outcome.results[0])
        if outcome.problem:
            problems.append(outcome.problem)
        failed += report("windigest under HX: %s at %d MiB, HDPMI32 %s (a boot of %s)"
                         % (driver, megabytes, host, outcome.boots), problems)
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe")
    parser.add_argument("--windigest")
    parser.add_argument("--dll")
    parser.add_argument("--boots", type=int, default=3, help="boots side by side")
    args = parser.parse_args()
    if bool(args.exe) == bool(args.windigest) or (args.windigest and not args.dll):
        parser.error("--exe EXE, or --windigest EXE with --dll")
    if args.windigest:
        return windigest_sizes(args.windigest, args.dll, args.boots)
    for driver in MODE:
        fd.files_or_skip("little memory on FreeDOS", driver, [fd.HOST])

    def boot(setup):
        driver, megabytes, host = setup
        start = HOSTS[host]
        session = fd.Session(args.exe, NAME, driver, start=start, memory_mib=megabytes,
                             beside={"HDPMI32.EXE": fd.shared(fd.HOST), "SCREEN.COM": fd.helper("screen")})
        runs = []
        for index in range(RUNS):
            runs += [fd.Run([b"ABC.TXT"], {"ABC.TXT": ABC}), fd.screen_dump_run(b"S%d.BIN" % index)]
        return session.run(runs)

    setups = sorted(EXPECTED)
    with concurrent.futures.ThreadPoolExecutor(args.boots) as pool:
        outcomes = list(pool.map(boot, setups))
    failed = 0
    for setup, outcome in zip(setups, outcomes):
        driver, megabytes, host = setup
        problems = []
        if HOSTS[host] and outcome.started[0].errorlevel != MODE[driver]:
            problems.append("%s ended with %s, expected %d"
                            % (HOSTS[host][0], outcome.started[0].errorlevel, MODE[driver]))
        got = []
        for index in range(RUNS):
            run, dump = outcome.results[2 * index], outcome.results[2 * index + 1]
            screen = [line for line in fd.screen_lines(dump.after.get("S%d.BIN" % index, b"")) if line]
            got.append(what_happened(run, screen))
        if got != EXPECTED[setup]:
            problems.append("the runs: %s; expected %s" % (got, EXPECTED[setup]))
        if outcome.problem:
            problems.append(outcome.problem)
        failed += report("%s at %d MiB, host %s (a boot of %s)" % (driver, megabytes, host, outcome.boots), problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
