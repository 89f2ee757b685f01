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

    memory_sizes_freedos.py --exe dosdigest.exe
"""
import argparse
import concurrent.futures
import re
import sys

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness.support import report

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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--boots", type=int, default=3, help="boots side by side")
    args = parser.parse_args()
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
