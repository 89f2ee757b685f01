"""Not a test: what our real-mode loader costs, against the linker's loader it
replaced. dosdigest.exe is started 20 times in one DOSBox session (cycles=max)
on a 3-byte file, each start's output in a file of its own; the time of a
session with no start is taken off, and the rest divided by 20 gives the time
from a start to the banner (and the few lines after it) per start. Sessions
alternate between the two programs, 5 of each, and the median is shown.

Two setups: the DPMI host made resident first (HDPMI32 -r), and no host
resident with HDPMI32.EXE beside the program, where every start of ours
starts the host and the host leaves when the program ends (the linker's
loader fails every other start there; the count of banners shows it).

    python3 -m bench.dosbox_loader [--exe build/dos-coff/dosdigest.exe]
        [--baseline-exe OLD.EXE | --baseline-rev REV] [--sessions 5] [--memory default|no-xms-ems]

Run from the project root; the DOS files as tests/harness/dos_files.py finds them.

Without --baseline-exe, the commit before the loader came in is built
(bench/linker_loader.py). bench/freedos_loader.py measures the same on FreeDOS.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from tests.harness import dosbox_session as box
from bench import linker_loader

STARTS, BANNER_START = linker_loader.STARTS, linker_loader.BANNER_START


def session(exe, host, resident, starts, memory):
    """Seconds of one DOSBox session and how many starts printed the banner."""
    with tempfile.TemporaryDirectory(prefix="dos-loader-bench-") as work:
        drive = os.path.join(work, "c")
        os.mkdir(drive)
        shutil.copyfile(exe, os.path.join(drive, box.PROGRAM))
        box.put_host(host, drive)
        with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
            f.write(b"abc")
        commands = ["SET PATH="] + (["HDPMI32.EXE -r > NUL"] if resident else [])
        commands += ["%s ABC.TXT > OUT%02d.TXT" % (box.PROGRAM, i) for i in range(starts)]
        begin = time.monotonic()
        box.run(work, drive, commands, timeout=300, memory=memory)
        seconds = time.monotonic() - begin
        banners = 0
        for i in range(starts):
            path = os.path.join(drive, "OUT%02d.TXT" % i)
            if os.path.exists(path) and box.read(path).startswith(BANNER_START):
                banners += 1
        return seconds, banners


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "dos-coff", "dosdigest.exe"))
    parser.add_argument("--baseline-exe")
    parser.add_argument("--baseline-rev")
    parser.add_argument("--sessions", type=int, default=5)
    parser.add_argument("--memory", default="default", choices=sorted(box.MEMORY_SETUPS))
    args = parser.parse_args()
    host = box.host_or_skip("loader benchmark in DOSBox")
    programs = linker_loader.programs(args.exe, args.baseline_exe, args.baseline_rev)

    print("DOSBox %s, %d starts a session, median of %d sessions" % (args.memory, STARTS, args.sessions))
    print("| setup | loader | ms a start | banners of %d |" % STARTS)
    print("|---|---|---|---|")
    linker_loader.compare(programs, lambda exe, resident, starts: session(exe, host, resident, starts, args.memory),
                          args.sessions, 1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
