#!/usr/bin/env python3
"""The DOS package as a user meets it, in DOSBox or on FreeDOS in QEMU under
JEMMEX (--runner): unpacked with unzip into a fresh folder that becomes C:,
HDPMI32.EXE (from ../shared/dos/hx) copied beside BIN\\DOSDIGST.EXE, no DPMI
host resident, and DOSDIGST started again and again the ways a user starts
it: by a relative path, by an absolute one, through PATH, with overrides in
both forms, a taken result name, a wildcard and an @ response file. Every
start must run: the loader finds the host beside the program each time.
Every byte printed, every return code and every file left behind is checked.
The Windows package's WINDIGST.EXE, started on the same DOS without HX, must
say that it needs the extender.

    dos_test.py --build-root build/dist --work DIR [--runner dosbox|freedos] [--resident-host]

--resident-host loads the host with HDPMI32 -r before the first start, as
users of the linker's loader had to.
"""
import argparse
import os
import shutil
import sys

from tests.packages import package_files as pf

from tests.harness import dos_files
from tests.harness import cases
from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness import support
from tests.harness import freedos_session as fd

DATA = cases.pattern(10000)
FILES = {"ABC.TXT": b"abc", "DATA.BIN": DATA, "OUT.TXT": b"taken\r\n", "LIST.TXT": b"abc.txt\r\nres.txt\r\n\x1a"}
STUB_MESSAGE = b"Need HX-DOS Extender to run !\r\n"
STUB_LINE = b"WIN\\WINDIGST.EXE abc.txt"
RUNNERS = {"dosbox": "DOSBox", "freedos": "FreeDOS in QEMU under JEMMEX"}
FREEDOS_MEMORY = "jemmex"  # what a FreeDOS install loads


def hashed(name, data, size_override=None):
    return support.hashed(name, data, "dos", size_override)


# name, folder to start in, command line, expected output, files expected afterwards in C:\WORK
ROWS = [
    ("relative path, name without .EXE", "\\WORK", b"..\\BIN\\DOSDIGST abc.txt", hashed(b"ABC.TXT", b"abc"), {}),
    ("absolute path", "\\WORK", b"C:\\BIN\\DOSDIGST.EXE ABC.TXT", hashed(b"ABC.TXT", b"abc"), {}),
    ("through PATH", "\\WORK", b"DOSDIGST ABC.TXT", hashed(b"ABC.TXT", b"abc"), {}),
    ("decimal override with apostrophes", "\\WORK", b"DOSDIGST DATA.BIN #1'000",
     hashed(b"DATA.BIN", DATA, 1000), {}),
    ("hexadecimal override", "\\WORK", b"DOSDIGST DATA.BIN $3E8", hashed(b"DATA.BIN", DATA, 1000), {}),
    ("result file whose name is taken", "\\WORK", b"DOSDIGST ABC.TXT OUT.TXT",
     hashed(b"ABC.TXT", b"abc") + e.writing(b"OUT.TXT", b"OUU.TXT"),
     {"OUU.TXT": e.result_text(b"ABC.TXT", b"abc")}),
    ("wildcard that matches one file", "\\WORK", b"DOSDIGST AB?.TXT", hashed(b"ABC.TXT", b"abc"), {}),
    ("@ response file", "\\WORK", b"DOSDIGST @LIST.TXT",
     hashed(b"ABC.TXT", b"abc") + e.writing(b"RES.TXT"), {"RES.TXT": e.result_text(b"ABC.TXT", b"abc")}),
    ("no arguments", "\\WORK", b"DOSDIGST", e.BANNER + e.fatal_arguments(b"No"), {}),
    ("the package's own manual", "\\", b"BIN\\DOSDIGST DOC\\DOSDIGST\\DIGEST.TXT #8192", None, {}),
]


def on_dosbox(work, drive, resident):
    """Every row and then the stub in one DOSBox session: (each row's output
    and return code, the stub's, the files of C:\\WORK, DOSBox's words)."""
    runs = [box.Run([], program=line, cwd=folder.encode()) for _, folder, line, _, _ in ROWS]
    runs.append(box.Run([], program=STUB_LINE, cwd=b"\\"))
    session = box.Session(path=b"C:\\BIN;Z:\\", start=[b"C:\\BIN\\HDPMI32 -r"] if resident else (),
                          end=[b"C:\\BIN\\HDPMI32 -u"] if resident else (), timeout=240, work=work)
    outcome = session.run(runs)
    done = [(r.output, r.errorlevel) for r in outcome.results[:-1]]
    stub = outcome.results[-1]
    said = (outcome.problem or "") + outcome.console
    return done, (stub.output, stub.errorlevel), fd.files_of(os.path.join(outcome.drive, "WORK")), said


def on_freedos(work, drive, resident):
    """The same on one boot of FreeDOS: the unpacked tree is C:, each row runs
    in its folder; the same four results."""
    beside = {name: os.path.join(drive, *name.split("/")) for name in fd.files_of(drive)}
    start = ["set PATH=C:\\BIN"] + (["C:\\BIN\\HDPMI32 -r"] if resident else [])
    runs = []
    for _, folder, line, _, _ in ROWS + [("stub", "\\", STUB_LINE, None, {})]:
        words = line.split(b" ")
        runs.append(fd.Run(words[1:], program=words[0], cwd=folder.encode()))
    session = fd.Session(memory=FREEDOS_MEMORY, start=start, beside=beside, timeout=240,
                         work=os.path.join(work, "freedos"))
    outcome = session.run(runs)
    done = [(r.output, r.errorlevel) for r in outcome.results]
    said = "boots: %s; started: %s; %s\n%s" % (
        outcome.boots, ["%s: %s %r" % (c, s.errorlevel, s.output) for c, s in zip(start, outcome.started)],
        outcome.problem or "the batch ran to its end", outcome.console)
    return done[:-1], done[-1], fd.files_of(os.path.join(outcome.drive, "WORK")), said


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runner", choices=sorted(RUNNERS), default="dosbox")
    parser.add_argument("--resident-host", action="store_true")
    args = parser.parse_args()
    what = "the DOS package on %s" % RUNNERS[args.runner]
    host = dos_files.host_or_skip(what)
    if args.runner == "freedos":
        fd.files_or_skip(what, FREEDOS_MEMORY)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    drive = os.path.join(work, "c")
    pf.unpack(pf.package(args.build_root, "dos"), drive)
    pf.unpack(pf.package(args.build_root, "win"), os.path.join(drive, "WIN"))
    support.put(os.path.join(drive, "BIN", "HDPMI32.EXE"), host)
    os.makedirs(os.path.join(drive, "WORK"))
    for name, data in FILES.items():
        support.put(os.path.join(drive, "WORK", name), data)
    with open(os.path.join(drive, "DOC", "DOSDIGST", "DIGEST.TXT"), "rb") as f:
        manual = f.read()

    runner = on_dosbox if args.runner == "dosbox" else on_freedos
    done, (stub, stub_code), work_files, said = runner(work, drive, args.resident_host)

    failed = 0
    banner = ("| windigest / dosdigest %s - MD5 digest of one file |" % pf.version()).encode()
    for (name, _, _, want, after), (out, code) in zip(ROWS, done):
        if want is None:
            # Its first 8 KiB: a size whose text the table holds, whatever
            # the manual's length is after its next edit.
            want = hashed(b"DOC\\DOSDIGST\\DIGEST.TXT", manual, 8192)
        problems = []
        if out is None or not e.timed_match(want, out):
            problems.append("printed %r,\n    expected %r" % (out, want))
        elif banner not in out.split(e.CRLF):
            problems.append("no banner line of version %s" % pf.version())
        if code != 0:
            problems.append("return code %r, expected 0" % code)
        failed += support.report("DOSDIGST: %s" % name, problems)
    # C:\WORK after every row: its own files untouched, the results written.
    results = {}
    for row in ROWS:
        results.update(row[4])
    failed += support.report("C:\\WORK afterwards: the inputs kept, the results written, nothing else",
                             support.folder_problems(FILES, work_files, results, same_case=True))
    failed += support.report("WINDIGST without HX: %r, return code %r" % (stub, stub_code),
                             [] if stub == STUB_MESSAGE and stub_code == 1
                             else ["expected %r, return code 1" % STUB_MESSAGE])
    print("%s: %s" % (RUNNERS[args.runner], "ok" if not failed else "%d check(s) failed" % failed))
    if failed:
        print("%s said:\n%s" % (RUNNERS[args.runner], said))
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
