#!/usr/bin/env python3
"""Disk errors on FreeDOS in QEMU: a drive B: that holds a write-protected
floppy, and one with no disk. DOS meets a critical error on either and calls
interrupt 24h; each program answers Fail with a real-mode handler of its own
(dosdigest's run time, windigest's MSVCRT.DLL under HX), so that the DPMI
host's own path for it, which ends in an exception in HDPMI32 in raw mode
and under HIMEMX and leaves DOS broken, is never taken. Two boots side by
side, one for each drive, each with the runner's own timeout:

  protected  the read from the floppy gives its digest; the save to it fails
             ("FAILURE - Result is NOT saved !!!") and leaves nothing on it;
             a save to C: after it is written;
  empty      the open of B:\\X.BIN fails with the program's own line; a save
             to B: fails; a save to C: after it is written.

Every run ends with ERRORLEVEL 0 and no exception, and the batch goes on to
its end (so DOS stays sound).

    disk_error_freedos.py --dosdigest dosdigest.exe [--memory none]
    disk_error_freedos.py --windigest windigest.exe --dll msvcrt.dll [--memory none]
"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness import hx_session as hx
from tests.harness.support import hashed, report

ABC = b"abc"
ON_FLOPPY = bytes(i % 251 for i in range(5000))  # a size of its own: the digest shows the floppy's file
FLOPPY_FILES = {"X.BIN": ON_FLOPPY}


def saved_to_c(flavour):
    return hashed(b"ABC.TXT", ABC, flavour) + e.writing(b"OUT.TXT")


def refused_save(flavour):
    return hashed(b"ABC.TXT", ABC, flavour) + e.writing(b"B:\\OUT.TXT", None, e.FAILURE)


# drive: its runs as (arguments, files of the run's directory, expected output, files after)
ROWS = {
    "protected": [
        ([b"B:\\X.BIN"], {}, lambda flavour: hashed(b"B:\\X.BIN", ON_FLOPPY, flavour), {}),
        ([b"ABC.TXT", b"B:\\OUT.TXT"], {"ABC.TXT": ABC}, refused_save, {"ABC.TXT": ABC}),
        ([b"ABC.TXT", b"OUT.TXT"], {"ABC.TXT": ABC}, saved_to_c,
         {"ABC.TXT": ABC, "OUT.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ],
    "empty": [
        ([b"B:\\X.BIN"], {}, lambda flavour: e.BANNER + e.open_failure(b"B:\\X.BIN"), {}),
        ([b"ABC.TXT", b"B:\\OUT.TXT"], {"ABC.TXT": ABC}, refused_save, {"ABC.TXT": ABC}),
        ([b"ABC.TXT", b"OUT.TXT"], {"ABC.TXT": ABC}, saved_to_c,
         {"ABC.TXT": ABC, "OUT.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ],
}


def dosdigest_boot(exe, memory, floppy, runs):
    session = fd.Session(exe, "DOSDIGST.EXE", memory, beside={"HDPMI32.EXE": fd.shared(fd.HOST)},
                         floppy_b=floppy)
    outcome = session.run([fd.Run(args, files) for args, files in runs])
    return ([(r.output or b"", r.errorlevel, r.after) for r in outcome.results],
            outcome.problem, outcome.boots)


def windigest_boot(hx, hx_dir, exe, dll, memory, floppy, runs):
    platform = hx.Platform("freedos", hx_dir, exe, dll, memory=memory, floppy_b=floppy)
    dones, problem, said = platform.run([hx.Step(args, files) for args, files in runs])
    return ([(d.output or b"", d.errorlevel, {n: b for n, b in d.after.items() if b is not None}) for d in dones],
            problem, said.split("; started", 1)[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dosdigest")
    parser.add_argument("--windigest")
    parser.add_argument("--dll")
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    args = parser.parse_args()
    if bool(args.dosdigest) == bool(args.windigest) or (args.windigest and not args.dll):
        parser.error("--dosdigest EXE, or --windigest EXE with --dll")
    fd.files_or_skip("disk errors on FreeDOS", args.memory, [fd.HOST])
    flavour = "dos" if args.dosdigest else "win"
    if args.windigest:
        hx_dir = hx.hx_or_skip("disk errors under HX", "freedos")
    with tempfile.TemporaryDirectory(prefix="freedos-b-") as work:
        floppy = fd.floppy_disk(os.path.join(work, "b.img"), FLOPPY_FILES)
        with open(floppy, "rb") as f:
            floppy_before = f.read()

        def boot(drive):
            runs = [(arguments, files) for arguments, files, _, _ in ROWS[drive]]
            image = floppy if drive == "protected" else None
            if args.dosdigest:
                return dosdigest_boot(args.dosdigest, args.memory, image, runs)
            return windigest_boot(hx, hx_dir, args.windigest, args.dll, args.memory, image, runs)

        with concurrent.futures.ThreadPoolExecutor(len(ROWS)) as pool:
            outcomes = dict(zip(ROWS, pool.map(boot, ROWS)))
        with open(floppy, "rb") as f:
            floppy_kept = f.read() == floppy_before

    failed = 0
    for drive, rows in ROWS.items():
        dones, problem, boots = outcomes[drive]
        for (arguments, _, stdout, after_want), (output, level, after) in zip(rows, dones):
            problems = []
            want = stdout(flavour)
            if output != want:
                problems.append("printed %r, expected %r" % (output, want))
            if level != 0:
                problems.append("errorlevel %s, expected 0" % level)
            if after != after_want:
                problems.append("files after: %s, expected %s" % (sorted(after), sorted(after_want)))
            label = "%s drive B: %s (%s)" % (drive, " ".join(a.decode() for a in arguments), args.memory)
            failed += report(label, problems)
        failed += report("the boot with the %s drive (%s)" % (drive, boots), [problem] if problem else [])
    failed += report("the write-protected floppy is as it was", [] if floppy_kept else ["its image changed"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
