#!/usr/bin/env python3
"""A file of 3 GiB + 5 bytes on a FAT32 disk D: (fat32_disk.py) on FreeDOS in
QEMU under JEMMEX, hashed by dosdigest.exe (the host resident) or by
windigest.exe under HX:

  refusal   no override: the size cannot be measured past 2 GiB, so the run
            stops at "FATAL: Empty or corrupt file !!!" (the manual's
            Limits) and writes no result file;
  head      #300'000: the first 300,000 bytes, the FAT32 file read from its
            start;
  whole     $C0000005, the whole file: its digest must be md5sum's of the
            same bytes. Only with --whole: the run reads 3 GiB through the
            BIOS (IDE, about 3 MB/s), 15-21 minutes a program (measured).

    fat32_freedos.py --dosdigest dosdigest.exe [--whole]
    fat32_freedos.py --windigest windigest.exe --dll msvcrt.dll [--whole]
"""
import argparse
import os
import sys
import tempfile

from tests.harness import expected as e
from tests.freedos import fat32_disk
from tests.harness import freedos_session as fd
from tests.harness.support import report

FILE = b"D:\\BIG.BIN"
OUT = b"OUT.TXT"
HEAD_BYTES = 300000  # a size whose text the end-to-end table writes out
HEAD = fat32_disk.HEAD + bytes(HEAD_BYTES - len(fat32_disk.HEAD))
# The whole file, HEAD!, zeros, TAIL!: md5sum of fat32_disk.local_copy's file,
# and its size text by the formatter's rules (5 bytes over 3 GiB: too small a
# fraction to show).
WHOLE_DIGEST = b"7063'4624'61DE'7A91'416A'0435'9D28'8A0E"
WHOLE_SIZE = b"3'221'225'477 = $C000'0005 ~ 3 GiB"
WHOLE_RESULT = FILE + b" " + WHOLE_SIZE + e.CRLF + WHOLE_DIGEST + e.CRLF
WHOLE_SECONDS = 3600  # a boot that reads 3 GiB through the BIOS


def rows(whole):
    """(name, arguments, problems of (output, files after) for a flavour)."""
    def refusal(flavour, output, after):
        problems = [] if output == e.BANNER + e.measured(0, flavour) else ["output %r" % output]
        return problems + (["files left: %s" % sorted(after)] if after else [])

    def head(flavour, output, after):
        want = (e.BANNER + e.override(HEAD_BYTES) + e.report(FILE, HEAD, HEAD_BYTES) + e.writing(OUT))
        # The time line by the rules for the run's own time: a loaded machine
        # may take seconds over 300,000 bytes.
        problems = [] if e.timed_match(want, output) else ["output %r" % output]
        if after != {OUT.decode(): e.result_text(FILE, HEAD)}:
            problems.append("files after %r" % after)
        return problems

    def whole_file(flavour, output, after):
        # The progress, time and speed lines vary: the lines around them.
        begins = e.BANNER + b"Size override -> " + WHOLE_SIZE + e.CRLF + e.CRLF
        result = e.CRLF + WHOLE_RESULT + e.CRLF + b"Time <===> Performance" + e.CRLF
        shown = output.startswith(begins) and result in output and output.endswith(e.writing(OUT))
        problems = [] if shown else ["output %r" % output]
        if after != {OUT.decode(): WHOLE_RESULT}:
            problems.append("files after %r" % after)
        return problems

    table = [("refusal", [FILE, OUT], refusal), ("head", [FILE, OUT, b"#300'000"], head)]
    if whole:
        table.append(("whole", [FILE, OUT, b"$C0000005"], whole_file))
    return table


def dosdigest(exe, table, disk, timeout):
    fd.files_or_skip("a FAT32 disk on FreeDOS", fd.DEFAULT_MEMORY, [fd.HOST])
    session = fd.Session(exe, "DOSDIGST.EXE", start=["HDPMI32 -r"], beside={"HDPMI32.EXE": fd.shared(fd.HOST)},
                         disk_d=disk, timeout=timeout)
    outcome = session.run([fd.Run(args) for _, args, _ in table])
    dones = [(r.output or b"", r.errorlevel, r.after) for r in outcome.results]
    return dones, outcome.problem, outcome.boots, "dos"


def windigest(exe, dll, table, disk, timeout):
    from tests.harness import hx_session as hx
    hx_dir = hx.hx_or_skip("windigest.exe on a FAT32 disk", "freedos")
    platform = hx.Platform("freedos", hx_dir, exe, dll, disk_d=disk, timeout=timeout)
    done, problem, said = platform.run([hx.Step(args) for _, args, _ in table])
    dones = [(d.output or b"", d.errorlevel, {n: b for n, b in d.after.items() if b is not None}) for d in done]
    return dones, problem, said.split("; started", 1)[0], "windows"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dosdigest")
    parser.add_argument("--windigest")
    parser.add_argument("--dll")
    parser.add_argument("--whole", action="store_true", help="also hash the whole 3 GiB file (long)")
    args = parser.parse_args()
    if bool(args.dosdigest) == bool(args.windigest) or (args.windigest and not args.dll):
        parser.error("--dosdigest EXE, or --windigest EXE with --dll")
    table = rows(args.whole)
    timeout = WHOLE_SECONDS if args.whole else None
    with tempfile.TemporaryDirectory(prefix="fat32-") as work:
        disk = fat32_disk.big_file_disk(os.path.join(work, "d.img"))
        if args.dosdigest:
            dones, problem, boots, flavour = dosdigest(args.dosdigest, table, disk, timeout)
        else:
            dones, problem, boots, flavour = windigest(args.windigest, args.dll, table, disk, timeout)
    args_of = {name: arguments for name, arguments, _ in table}
    failed = 0
    for (name, _, check), (output, level, after) in zip(table, dones):
        problems = check(flavour, output, after)
        if level != 0:
            problems.append("errorlevel %s, expected 0" % level)
        failed += report("%s (%s)" % (name, " ".join(a.decode() for a in args_of[name])), problems)
    failed += report("the boot (%s)" % boots, [problem] if problem else [])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
