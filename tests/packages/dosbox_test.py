#!/usr/bin/env python3
"""The DOS package as a user meets it, in DOSBox: unpacked with unzip into a
fresh folder that becomes C:, HDPMI32.EXE (from ../shared/dos/hx) copied
beside BIN\\DOSDIGST.EXE, no DPMI host resident, and DOSDIGST started again
and again the ways a user starts it: by a relative path, by an absolute
one, through PATH, with overrides in both forms, a taken result name, a
wildcard and an @ response file. Every start must run: the loader finds the
host beside the program each time. Every byte printed, every return code and
every file left behind is checked. The Windows package's WINDIGST.EXE, started
on the same DOS without HX, must say that it needs the extender.

    dosbox_test.py --build-root build/dist --work DIR [--resident-host]

--resident-host loads the host with HDPMI32 -r before the first start, as
users of the linker's loader had to.
"""
import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import package_files as pf  # noqa: E402

sys.path.insert(0, os.path.join(pf.ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(pf.ROOT, "tests", "dos-exe"))
import cases  # noqa: E402
import dosbox_session as box  # noqa: E402
import expected as e  # noqa: E402

DATA = cases.pattern(10000)
FILES = {"ABC.TXT": b"abc", "DATA.BIN": DATA, "OUT.TXT": b"taken\r\n", "LIST.TXT": b"abc.txt\r\nres.txt\r\n\x1a"}
STUB_MESSAGE = b"Need HX-DOS Extender to run !\r\n"


def hashed(name, data, size_override=None):
    expected_size = len(data) if size_override is None else size_override
    size_block = e.measured(len(data), "dos") if size_override is None else e.override(size_override)
    hashed_data = data if size_override is None else data[:size_override]
    return e.BANNER + size_block + e.report(name, hashed_data, expected_size)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--resident-host", action="store_true")
    args = parser.parse_args()
    host = pf.shared_dos_file("hx", "HDPMI32.EXE")
    if host is None:
        print("SKIPPED the DOS package in DOSBox: no ../shared/dos/hx/HDPMI32.EXE")
        return pf.SKIPPED
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    drive = os.path.join(work, "c")
    pf.unpack(pf.package(args.build_root, "dos"), drive)
    pf.unpack(pf.package(args.build_root, "win"), os.path.join(drive, "WIN"))
    shutil.copyfile(host, os.path.join(drive, "BIN", "HDPMI32.EXE"))
    for folder in ("WORK", "OUT"):
        os.makedirs(os.path.join(drive, folder))
    for name, data in FILES.items():
        with open(os.path.join(drive, "WORK", name), "wb") as f:
            f.write(data)
    with open(os.path.join(drive, "DOC", "DOSDIGST", "DIGEST.TXT"), "rb") as f:
        manual = f.read()

    commands = ["PATH C:\\BIN;Z:\\"]
    if args.resident_host:
        commands.append("C:\\BIN\\HDPMI32 -r > NUL")
    for index, (_, folder, line, _, _) in enumerate(ROWS):
        out = "\\OUT\\R%d" % index
        commands += ["cd " + folder, line + b" > " + out.encode() + b".OUT"]
        commands += box.errorlevel_lines(out + ".RC")
    commands += ["cd \\", "WIN\\WINDIGST.EXE abc.txt > \\OUT\\STUB.OUT"] + box.errorlevel_lines("\\OUT\\STUB.RC")
    if args.resident_host:
        commands.append("C:\\BIN\\HDPMI32 -u > NUL")
    said = box.run(work, drive, commands, timeout=240)

    def printed(name):
        path = os.path.join(drive, "OUT", name)
        return box.read(path) if os.path.exists(path) else None

    failed = 0
    banner = ("| windigest / dosdigest %s - MD5 digest of one file |" % pf.version()).encode()
    for index, (name, _, _, want, after) in enumerate(ROWS):
        if want is None:
            # Its first 8 KiB: a size whose text the table holds, whatever
            # the manual's length is after its next edit.
            want = hashed(b"DOC\\DOSDIGST\\DIGEST.TXT", manual, 8192)
        problems = []
        out, code = printed("R%d.OUT" % index), printed("R%d.RC" % index)
        if out != want:
            problems.append("printed %r,\n    expected %r" % (out, want))
        elif banner not in out.split(e.CRLF):
            problems.append("no banner line of version %s" % pf.version())
        if code != b"0\r\n":
            problems.append("return code %r, expected 0" % code)
        for file_name, data in list(FILES.items()) + list(after.items()):
            path = os.path.join(drive, "WORK", file_name)
            found = box.read(path) if os.path.exists(path) else None
            if found != after.get(file_name, data):
                problems.append("WORK\\%s holds %r, expected %r" % (file_name, found, after.get(file_name, data)))
        print("%s DOSDIGST: %s" % ("FAIL" if problems else "ok  ", name))
        for problem in problems:
            print("    " + problem)
        failed += bool(problems)
    stub, code = printed("STUB.OUT"), printed("STUB.RC")
    stub_ok = stub == STUB_MESSAGE and code == b"1\r\n"
    print("%s WINDIGST without HX: %r, return code %r" % ("ok  " if stub_ok else "FAIL", stub, code))
    failed += not stub_ok
    if failed:
        print("DOSBox said:\n" + said)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
