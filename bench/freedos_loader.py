"""Not a test: what our real-mode loader costs on FreeDOS in QEMU, against the
linker's loader it replaced (bench/linker_loader.py), as bench/dosbox_loader.py
measures it in DOSBox. dosdigest.exe is started 20 times in one boot on a
3-byte file, by its full path (FreeCOM refuses some relative starts of its
own accord: tests/freedos/freecom_fault.py), each start's output in a file
of its own; the time of a boot with no start is taken off, and the rest
divided by 20 gives the time of a start (its batch lines included). A boot in
which the BIOS's IDE read stalled is made again (a stall is 32 s). Boots
alternate between the programs, one after another, and the median is shown.

Two setups: the DPMI host made resident first (HDPMI32 -r), and no host
resident with HDPMI32.EXE beside the program, where every start of ours starts
the host (the linker's loader fails the first start and every other one after
it under JEMMEX and HIMEMX; the count of banners shows it).

    python3 -m bench.freedos_loader [--exe build/dos-coff/dosdigest.exe]
        [--baseline-exe OLD.EXE | --baseline-rev REV] [--sessions 5] [--memory jemmex|himemx|none]

Run from the project root; the DOS files as tests/harness/dos_files.py finds them.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from tests.harness import freedos_session as fd
from bench import linker_loader

STARTS, BANNER_START = linker_loader.STARTS, linker_loader.BANNER_START
MOST_TRIES = 5  # boots made again for IDE stalls before giving up


def boot(exe, resident, starts, memory):
    """Seconds of one boot without an IDE stall, and how many starts printed the banner."""
    for _ in range(MOST_TRIES):
        session = fd.Session(exe, "DOSDIGST.EXE", memory, beside={"HDPMI32.EXE": fd.shared(fd.HOST)},
                             start=[b"C:\\HDPMI32.EXE -r"] if resident else [], retries=0)
        outcome = session.run([fd.Run([b"ABC.TXT"], {"ABC.TXT": b"abc"}) for _ in range(starts)])
        if "IDE stall" in outcome.boots:
            continue
        if outcome.problem:
            raise SystemExit("the boot failed: %s\nQEMU said: %s" % (outcome.problem, outcome.console))
        banners = sum(1 for r in outcome.results if (r.output or b"").startswith(BANNER_START))
        return outcome.seconds, banners
    raise SystemExit("%d boots in a row had an IDE stall" % MOST_TRIES)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "dos-coff", "dosdigest.exe"))
    parser.add_argument("--baseline-exe")
    parser.add_argument("--baseline-rev")
    parser.add_argument("--sessions", type=int, default=5)
    parser.add_argument("--memory", default=fd.DEFAULT_MEMORY, choices=sorted(fd.MEMORY))
    args = parser.parse_args()
    fd.files_or_skip("loader benchmark on FreeDOS", args.memory, [fd.HOST])
    programs = linker_loader.programs(args.exe, args.baseline_exe, args.baseline_rev)

    print("FreeDOS in QEMU, %s, %d starts a boot, median of %d boots" % (args.memory, STARTS, args.sessions))
    print("| setup | loader | ms a start | banners of %d |" % STARTS)
    print("|---|---|---|---|")
    linker_loader.compare(programs, lambda exe, resident, starts: boot(exe, resident, starts, args.memory), args.sessions, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
