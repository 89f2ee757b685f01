#!/usr/bin/env python3
"""What the two packages hold, checked on the zips that scripts/dist made:

- the layout: 8.3 names, the FreeDOS tree for DOSDIGST, the flat zip for
  WINDIGST with our msvcrt.dll for DOS in DOS/ (never beside the program),
  the programs and that DLL byte for byte as built, one manual in both;
- no third-party file in them (no DPMI host, nothing of HX, no other
  msvcrt.dll);
- every time stamp the packaged commit's, the LSM's fields, the licence;
- SOURCES.ZIP: the repository at the packaged commit, file for file;
- the manual: ASCII, CR LF, at most 79 columns, and every line that the
  programs can print, taken from their sources and the end-to-end table, and
  HX's loader's lines without a MSVCRT.DLL as tests/packages/hx_test.py has them.

    contents_test.py --build-root build/dist
"""
import argparse
import hashlib
import io
import os
import re
import subprocess
import sys
import time
import zipfile

from tests.packages import package_files as pf

from tools.dos import loader_info
from tools.dos import loader_texts as loader_texts_of

from tests.harness import dos_files
from tests.harness import expected as e
from tests.harness.support import report
from tests.packages import hx_test

DOS_LAYOUT = ["APPINFO/", "APPINFO/DOSDIGST.LSM", "BIN/", "BIN/DOSDIGST.EXE", "DOC/", "DOC/DOSDIGST/",
              "DOC/DOSDIGST/DIGEST.TXT", "DOC/DOSDIGST/LICENSE.TXT",
              "FILE_ID.DIZ", "SOURCE/", "SOURCE/DOSDIGST/", "SOURCE/DOSDIGST/SOURCES.ZIP"]
WIN_LAYOUT = ["DIGEST.TXT", "DOS/", "DOS/MSVCRT.DLL", "FILE_ID.DIZ", "LICENSE.TXT", "WINDIGST.EXE"]
# Our msvcrt.dll for WINDIGST on DOS: the one member named like a system or
# third-party DLL that a zip may hold, in its folder of its own (beside the
# program it would stand in for the msvcrt.dll of Windows and Wine).
OWN_DLLS = {"win": "DOS/MSVCRT.DLL"}
# A FILE_ID.DIZ as DOS file lists show it.
DIZ_LINES, DIZ_COLUMNS = 10, 45
# What each description must say: the program and version first, then what
# it does and what it needs.
DIZ_WORDS = {"dos": ["DOSDIGST @VERSION@ - MD5 digest of one file", "RFC 1321", "DOS 3.0", "DPMI host", "HDPMI32"],
             "win": ["WINDIGST @VERSION@ - MD5 digest of one file", "RFC 1321", "Win32 console", "HX DOS extender",
                     "DOS\\MSVCRT.DLL"]}
SHORT_NAME = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author", "Maintained-by",
              "Platforms", "Copying-policy"]

# String literals of the driver that are never printed as they stand.
NOT_PRINTED = {"KMGTPE": "the unit letters", "rb": "fopen's mode", "\\r\\n": "the line end"}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# What a reader must find in the manual besides the lines: the topics the
# package owes its users.
TOPICS = ["DOSDIGST infile [outfile] [$sizeoverride] [#sizeoverride]",
          "WINDIGST infile [outfile] [$sizeoverride] [#sizeoverride]", "HDPMI32.EXE", "HDPMI32 -r", "HX DOS extender runtime", "HXRT218.ZIP", "MSVCRT.DLL", "HXLDR32",
          "DPMILD32.EXE", "DKRNL32.DLL", "@LIST.TXT", "*.ISO", "#1'474'560", "$168000", "102-110", "107",
          "2^37", "2 GiB", "Platforms tested", "Load error: "]


def source(*parts):
    with open(os.path.join(pf.ROOT, *parts), encoding="latin-1") as f:
        return f.read()


def unescaped(literal):
    return literal.replace("\\r\\n", "").replace('\\"', '"').replace("\\\\", "\\")


def driver_texts():
    """Every string literal of the driver outside preprocessor lines."""
    texts = []
    for line in source("src", "run", "driver.cpp").splitlines():
        if line.lstrip().startswith(("#", "//")):
            continue
        texts += [t for t in LITERAL.findall(line.split("//")[0]) if t not in NOT_PRINTED]
    return [unescaped(t) for t in texts]


def start_up_texts():
    """DOSDIGST's own start-up and run-time messages, and WINDIGST's stub's."""
    texts = []
    calls = re.compile(r'\b(?:write_error|fail|end_start_up)\(\s*"((?:[^"\\]|\\.)*)"')
    for folder in (("src", "runtime", "dos"), ("src", "platform", "dos")):
        for name in sorted(os.listdir(os.path.join(pf.ROOT, *folder))):
            if name.endswith(".cpp"):
                texts += calls.findall(source(*folder, name))
    texts += re.findall(r'message:\s*\.ascii\s+"((?:[^"\\]|\\.)*)"', source("tools", "pe", "dos_stub.s"))
    return [unescaped(t) for t in texts]


def table_lines():
    """Whole lines as the end-to-end table builds them, for the manual's examples."""
    blocks = [e.BANNER, e.HINT, e.TOO_SMALL, e.fatal_arguments(b"No"), e.fatal_arguments(b"Too many"),
              e.open_failure(b"X.BIN"), e.measured(0, "dos"), e.measured(3, "dos"), e.measured(1048576, "dos"),
              e.measured(10000, "dos"), e.override(1000), e.report(b"ABC.TXT", b"abc", 3),
              e.report(b"ABC.TXT", b"abc", 10), e.writing(b"OUT.TXT"), e.writing(b"OUT.TXT", b"OUU.TXT"),
              e.writing(b"OUT.TXT", outcome=e.INCREMENT_FAILED), e.writing(b"OUT.TXT", outcome=e.FAILURE)]
    lines = []
    for block in blocks:
        lines += [line.decode("latin-1") for line in block.split(e.CRLF) if line.strip()]
    return lines


def manual_problems(where, data):
    problems = []
    if re.search(rb"[^\x20-\x7e\r\n]", data):
        problems.append("%s holds bytes other than printable ASCII and CR LF" % where)
    if re.search(rb"(?<!\r)\n|\r(?!\n)", data) or not data.endswith(b"\r\n"):
        problems.append("%s has a line end other than CR LF" % where)
    lines = data.split(b"\r\n")[:-1]
    # A line of 80 columns leaves an empty row after it when DOS's TYPE shows it.
    wide = [(n + 1, len(line)) for n, line in enumerate(lines) if len(line) > 79]
    if wide:
        problems.append("%s has lines over 79 columns (line, width): %s" % (where, wide))
    if re.search(rb"@[A-Z_]+@", data):
        problems.append("%s still holds a placeholder" % where)
    text = data.decode("latin-1")
    manual_lines = [line.rstrip() for line in text.split("\r\n")]
    for line in table_lines():
        if not any(line.rstrip() in m for m in manual_lines):
            problems.append("%s lacks the line %r" % (where, line))
    for piece in driver_texts() + start_up_texts():
        if piece.strip() and piece.strip() not in text:
            problems.append("%s lacks the program's text %r" % (where, piece))
    # The loader builds its lines from these pieces; each must stand whole on
    # one line of the manual.
    texts = loader_texts_of.printed_texts()
    # The 104 line names the host of the settings between two pieces.
    no_host = texts["t_no_host_1"] + loader_info.DEFAULT_HOST.decode() + texts["t_no_host_2"]
    for piece in list(texts.values()) + [no_host]:
        if not any(piece.strip() in m for m in manual_lines):
            problems.append("%s lacks the loader's text %r" % (where, piece))
    # HX's loader without a MSVCRT.DLL, as hx_test.py holds it to print them.
    for line in hx_test.NO_DLL.decode("ascii").split("\r\n")[:-1] + ["Return code %d" % hx_test.NO_DLL_LEVEL]:
        if not any(line in m for m in manual_lines):
            problems.append("%s lacks HX's loader's line %r" % (where, line))
    for topic in TOPICS:
        if topic not in text:
            problems.append("%s does not mention %r" % (where, topic))
    return problems + section_problems(where, manual_lines)


def section_problems(where, lines):
    """The sections, each once, in the order of the contents and underlined
    to their width: an edit that pasted the manual into itself shows here."""
    start = lines.index("Contents") + 1 if "Contents" in lines else len(lines)
    contents = []
    while start < len(lines) and lines[start].startswith("  "):
        contents.append(lines[start].strip())
        start += 1
    headings = [(n, line) for n, line in enumerate(lines) if re.match(r"\d+\. \S", line)]
    problems = []
    if not contents or [line for _, line in headings] != contents:
        problems.append("%s: sections %r, its contents list %r" % (where, [line for _, line in headings], contents))
    for n, line in headings:
        if n + 1 >= len(lines) or lines[n + 1] != "-" * len(line):
            problems.append("%s: the heading %r is not underlined to its width" % (where, line))
    return problems


def dos_text_problems(where, data):
    problems = []
    if re.search(rb"[^\x20-\x7e\r\n]", data):
        problems.append("%s is not printable ASCII" % where)
    if re.search(rb"(?<!\r)\n", data):
        problems.append("%s has line ends without CR" % where)
    return problems


def lsm_problems(data, date):
    problems = dos_text_problems("the LSM", data)
    lines = data.decode("latin-1").split("\r\n")
    if lines[0] != "Begin3" or "End" not in lines:
        problems.append("the LSM does not run from Begin3 to End")
    fields = dict(line.split(":", 1) for line in lines if ":" in line)
    fields = {k.strip(): v.strip() for k, v in fields.items()}
    for name in LSM_FIELDS:
        if not fields.get(name):
            problems.append("the LSM has no %s" % name)
    want = {"Title": "DOSDIGST", "Version": pf.version(), "Entered-date": "%04d-%02d-%02d" % date[:3]}
    for name, value in want.items():
        if fields.get(name) != value:
            problems.append("the LSM's %s is %r, not %r" % (name, fields.get(name), value))
    return problems


def git(*args):
    return subprocess.run(["git", "-C", pf.ROOT] + list(args), stdout=subprocess.PIPE, check=True,
                          timeout=120).stdout


def sources_problems(data):
    """SOURCES.ZIP holds the packaged commit's tree, every file as committed."""
    problems = []
    prefix = "digest-%s/" % pf.version()
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        files = {n[len(prefix):]: n for n in z.namelist() if not n.endswith("/")}
        if any(not n.startswith(prefix) for n in z.namelist()):
            problems.append("SOURCES.ZIP has members outside %s" % prefix)
        tracked = git("ls-tree", "-r", "--name-only", "-z", "HEAD").decode().split("\0")[:-1]
        if sorted(files) != sorted(tracked):
            problems.append("SOURCES.ZIP holds %d files, the commit %d (%s)" % (
                len(files), len(tracked), sorted(set(files) ^ set(tracked))[:5]))
        for path in sorted(set(files) & set(tracked)):
            if z.read(files[path]) != git("show", "HEAD:" + path):
                problems.append("SOURCES.ZIP's %s is not the committed one" % path)
        if prefix + "CMakeLists.txt" in z.namelist():
            root_list = z.read(prefix + "CMakeLists.txt").decode()
            if "VERSION %s " % pf.version() not in root_list:
                problems.append("SOURCES.ZIP's CMakeLists.txt is not of version %s" % pf.version())
    return problems


def third_party_hashes():
    hashes = {}
    for folder, _, names in os.walk(dos_files.SHARED_DOS):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                hashes[hashlib.sha256(f.read()).hexdigest()] = name
    return hashes


def members(z):
    """Every member's bytes, the members of zips inside included."""
    for info in z.infolist():
        data = z.read(info)
        yield info.filename, data
        if info.filename.upper().endswith(".ZIP"):
            with zipfile.ZipFile(io.BytesIO(data)) as inner:
                for name, inner_data in members(inner):
                    yield info.filename + "!" + name, inner_data


def zip_problems(kind, path, layout, exe_member, built, date, foreign, own_dll=None):
    """own_dll: (member, the built bytes) of our msvcrt.dll, or None."""
    problems = []
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        if names != layout:
            problems.append("%s holds %s, expected %s in this order" % (kind, names, layout))
        for name in names:
            if not all(SHORT_NAME.match(part) for part in name.rstrip("/").split("/")):
                problems.append("%s: %s is not an 8.3 name in upper case" % (kind, name))
        for info in z.infolist():
            if info.date_time != date:
                problems.append("%s: %s is dated %s, not the commit's %s" % (kind, info.filename,
                                                                             info.date_time, date))
        if exe_member in names and z.read(exe_member) != built:
            problems.append("%s: %s is not the built program" % (kind, exe_member))
        if own_dll and own_dll[0] in names and z.read(own_dll[0]) != own_dll[1]:
            problems.append("%s: %s is not our built msvcrt.dll" % (kind, own_dll[0]))
        for name, data in members(z):
            if hashlib.sha256(data).hexdigest() in foreign:
                problems.append("%s: %s is the third-party %s" % (kind, name, foreign[hashlib.sha256(data).hexdigest()]))
            base = name.upper().split("!")[-1].split("/")[-1]
            ours = own_dll is not None and name == own_dll[0]
            if re.match(r"(HDPMI|DPMILD|DKRNL|HXLDR|MSVCRT)\w*\.(EXE|DLL)$", base) and not ours:
                problems.append("%s: %s is named like a third-party program" % (kind, name))
    return problems


def description_problems(kind, data):
    """FILE_ID.DIZ: ASCII, CR LF, at most 10 lines of 45 characters, saying
    the program's name and version, its purpose and what it needs."""
    problems = []
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        return ["%s: FILE_ID.DIZ is not ASCII" % kind]
    if not text.endswith("\r\n") or "\n" in text.replace("\r\n", "") or "\r" in text.replace("\r\n", ""):
        problems.append("%s: FILE_ID.DIZ lines do not all end in CR LF" % kind)
    lines = text.split("\r\n")[:-1]
    if not 1 <= len(lines) <= DIZ_LINES:
        problems.append("%s: FILE_ID.DIZ has %d lines, not 1 to %d" % (kind, len(lines), DIZ_LINES))
    for line in lines:
        if len(line) > DIZ_COLUMNS:
            problems.append("%s: FILE_ID.DIZ line of %d characters: %r" % (kind, len(line), line))
    words = [w.replace("@VERSION@", pf.version()) for w in DIZ_WORDS[kind]]
    if not lines or lines[0] != words[0]:
        problems.append("%s: FILE_ID.DIZ starts %r, not %r" % (kind, lines[:1], words[0]))
    flat = " ".join(lines)
    for word in words[1:]:
        if word not in flat:
            problems.append("%s: FILE_ID.DIZ does not say %r" % (kind, word))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    args = parser.parse_args()
    date = time.gmtime(int(git("log", "-1", "--format=%ct", "HEAD").strip()))[:6]
    date = date[:5] + (date[5] & ~1,)  # a zip's time holds even seconds only
    foreign = third_party_hashes()
    checks = []

    dos_zip, win_zip = pf.package(args.build_root, "dos"), pf.package(args.build_root, "win")
    for kind, path in (("dos", dos_zip), ("win", win_zip)):
        if not os.path.isfile(path):
            print("FAIL no package %s" % path)
            return 1
    checks.append(("zips with 8.3 names", ["%s is not an 8.3 name in upper case" % os.path.basename(p)
                                           for p in (dos_zip, win_zip)
                                           if not SHORT_NAME.match(os.path.basename(p))]))
    with open(pf.built_exe(args.build_root, "dos"), "rb") as f:
        dos_exe = f.read()
    with open(pf.built_exe(args.build_root, "win"), "rb") as f:
        win_exe = f.read()
    with open(pf.built_dos_msvcrt(args.build_root), "rb") as f:
        dos_msvcrt = f.read()

    checks.append(("DOS package: layout, names, dates, program, nothing third-party",
                   zip_problems("dosdigst", dos_zip, DOS_LAYOUT, "BIN/DOSDIGST.EXE", dos_exe, date, foreign)))
    checks.append(("Windows package: layout, names, dates, program, our DOS\\MSVCRT.DLL, nothing third-party",
                   zip_problems("windigst", win_zip, WIN_LAYOUT, "WINDIGST.EXE", win_exe, date, foreign,
                                (OWN_DLLS["win"], dos_msvcrt))))
    with zipfile.ZipFile(dos_zip) as d, zipfile.ZipFile(win_zip) as w:
        dos_names, win_names = d.namelist(), w.namelist()
        manual = d.read("DOC/DOSDIGST/DIGEST.TXT") if "DOC/DOSDIGST/DIGEST.TXT" in dos_names else b""
        problems = manual_problems("the manual", manual)
        if "DIGEST.TXT" not in win_names or w.read("DIGEST.TXT") != manual:
            problems.append("the Windows package's DIGEST.TXT is not the DOS package's manual")
        checks.append(("manual: ASCII, CR LF, 79 columns, every line printed", problems))
        lsm = d.read("APPINFO/DOSDIGST.LSM") if "APPINFO/DOSDIGST.LSM" in dos_names else b""
        checks.append(("LSM: fields, version, entered date", lsm_problems(lsm, date)))
        problems = []
        with open(os.path.join(pf.ROOT, "packaging", "LICENSE.txt"), "rb") as f:
            licence = f.read().replace(b"\n", b"\r\n")
        for z, name in ((d, "DOC/DOSDIGST/LICENSE.TXT"), (w, "LICENSE.TXT")):
            if name not in z.namelist() or z.read(name) != licence:
                problems.append("%s is not packaging/LICENSE.txt with CR LF" % name)
        checks.append(("licence in both", problems))
        problems = []
        for kind, z in (("dos", d), ("win", w)):
            names = z.namelist()
            problems += description_problems(kind, z.read("FILE_ID.DIZ")) if "FILE_ID.DIZ" in names \
                else ["%s: no FILE_ID.DIZ" % kind]
        checks.append(("FILE_ID.DIZ in both: name, version, purpose, needs; 10 lines of 45", problems))
        sources = d.read("SOURCE/DOSDIGST/SOURCES.ZIP") if "SOURCE/DOSDIGST/SOURCES.ZIP" in dos_names else b""
        checks.append(("SOURCES.ZIP: the commit's tree", sources_problems(sources) if sources else ["no SOURCES.ZIP"]))

    failed = 0
    for name, problems in checks:
        failed += report(name, problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
