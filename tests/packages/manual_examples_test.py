#!/usr/bin/env python3
"""Every example of the manual (docs/manual.txt, shipped as DIGEST.TXT) runs
as written on the platforms the manual names for its program: DOSDIGST in
DOSBox and on FreeDOS in QEMU, WINDIGST under Wine and under HX (in DOSBox
and on FreeDOS). An example is any line that starts with two blanks and a
program name (DOSDIGST, WINDIGST, a path or drive ending in one, or one
after a ">NAME " redirection) followed by a command in capitals, so a new example
cannot escape: it fails until the table below says what it needs and
prints. Where the manual shows what a run prints (section 6's run for
ABC.TXT, the result file of section 3, the loader's line for a missing host,
HX's lines for a missing MSVCRT.DLL), those lines and their codes are read
from the manual and compared with the program's bytes; every run is also
held to the end-to-end table's rules. An example that no platform can run
fails.

    manual_examples_test.py --build-root build/dist [--platforms dosbox,freedos,wine,hx,hx-freedos]

The programs are the ones scripts/dist built under --build-root; the DOS
files come from ../shared/dos (77 when they are absent).
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Callable, Dict, Optional

from tests.packages import package_files as pf

from tests.harness import dos_files
from tests.harness import cases
from tests.harness import dosbox_session as box
from tests.harness import expected as e
from tests.harness import freedos_session as fd
from tests.harness import hx_session as hx
from tests.harness import support
from tests.harness import wine_env
from tests.harness import wine_session

MANUAL = os.path.join(pf.ROOT, "docs", "manual.txt")
CRLF = e.CRLF

# Lines that start like an example but show no command: the table of
# programs. (A command is written in capitals: an indented line of prose or
# the syntax, with its lower-case words, is none.)
NOT_EXAMPLES = {
    "  DOSDIGST.EXE  32-bit DOS program. Needs DOS 3.0 or later, a 386 or better,": "the table of programs",
    "  WINDIGST.EXE  Win32 console program for 32-bit and 64-bit Windows. Needs": "the table of programs",
}

EXAMPLE_LINE = re.compile(r"^  (>\S+ )?((?:\S*[\\:])?(DOSDIGST|WINDIGST)(?:\.EXE)?)(?= |$)")
PLATFORMS = {"DOSDIGST": ("dosbox", "freedos"), "WINDIGST": ("wine", "hx", "hx-freedos")}
LABELS = {"dosbox": "DOSBox", "freedos": "FreeDOS in QEMU under JEMMEX", "wine": "Wine",
          "hx": "HX in DOSBox", "hx-freedos": "HX on FreeDOS in QEMU under JEMMEX"}


def not_under_hx(reason):
    return {"hx": reason, "hx-freedos": reason}


DISK = cases.pattern(1474560)  # a floppy's image
M5 = cases.pattern(5000)
BIG = 3000000000  # zeros, sparse; Wine hashes it in seconds
DATA1, DATA2 = cases.pattern(1000), b"taken\r\n"


def dos(name, data, override=None):
    return support.hashed(name, data, "dos", override)


def win(name, data, override=None):
    return support.hashed(name, data, "win", override)


def zeros_run(name, count, override):
    """A run over count zero bytes with an override, built without holding them."""
    md5 = hashlib.md5()
    block = bytes(1 << 24)
    left = count
    while left:
        md5.update(block[:min(left, len(block))])
        left -= min(left, len(block))
    digits = md5.hexdigest().upper()
    digest = "'".join(digits[i:i + 4] for i in range(0, 32, 4)).encode()
    return (e.BANNER + e.override(override) + name + b" " + e.size_text(count) + CRLF + digest + CRLF + CRLF
            + e.TOO_SMALL)


@dataclass
class Example:
    files: Dict[str, bytes]  # in its own current folder; "C:\\..." or "D:\\..." at that path
    output: Optional[Callable[[], bytes]]  # what it prints, by the end-to-end rules; None: as the manual says
    after: Dict[str, bytes] = field(default_factory=dict)  # files it leaves, as files names them
    not_on: Dict[str, str] = field(default_factory=dict)  # platform -> why it cannot run there
    # The lines of the manual that show what it prints: "run" (section 6's),
    # "result file" (section 3's), "no host" (the loader's line and code when
    # HDPMI32.EXE is gone), "no dll" (HX's lines and code without MSVCRT.DLL),
    # "description" (the quoted lines and return code beside the example).
    shown: Optional[str] = None
    sparse: Dict[str, int] = field(default_factory=dict)  # zero-filled files by their size
    drive_d: bool = False  # under HX, the program in D:\\TOOLS with C: current (on_hx_drive_d)


NOT_THE_DRIVE_RULE = {"wine": "the manual gives it for DOS under HX",
                      "hx-freedos": "the manual gives it as measured in DOSBox (the FreeDOS runner has no D:)"}


# What each example needs and prints, by the command as the manual writes it.
EXAMPLES = {
    "DOSDIGST ABC.TXT": Example({"ABC.TXT": b"abc"}, lambda: dos(b"ABC.TXT", b"abc"), shown="run"),
    "DOSDIGST ABC.TXT RESULT.TXT": Example(
        {"ABC.TXT": b"abc"}, lambda: dos(b"ABC.TXT", b"abc") + e.writing(b"RESULT.TXT"),
        {"RESULT.TXT": e.result_text(b"ABC.TXT", b"abc")}, shown="result file"),
    "DOSDIGST DISK.IMG #1'474'560": Example({"DISK.IMG": DISK}, lambda: dos(b"DISK.IMG", DISK, 1474560)),
    "DOSDIGST DISK.IMG $168000": Example({"DISK.IMG": DISK}, lambda: dos(b"DISK.IMG", DISK, 0x168000)),
    "DOSDIGST M5.BIN #1'000 IT'S.TXT": Example(
        {"M5.BIN": M5}, lambda: dos(b"M5.BIN", M5, 1000) + e.writing(b"IT'S.TXT"),
        {"IT'S.TXT": e.result_text(b"M5.BIN", M5[:1000])}),
    "DOSDIGST EMPTY.TXT #1": Example({"EMPTY.TXT": b""}, lambda: dos(b"EMPTY.TXT", b"", 1)),
    "WINDIGST BIG.BIN $B2D05E00": Example(
        {}, lambda: zeros_run(b"BIG.BIN", BIG, BIG), sparse={"BIG.BIN": BIG},
        not_on=not_under_hx("3,000,000,000 bytes take many minutes under HX")),
    "WINDIGST BIG.BIN #3000000000": Example(
        {}, lambda: zeros_run(b"BIG.BIN", BIG, BIG), sparse={"BIG.BIN": BIG},
        not_on=not_under_hx("3,000,000,000 bytes take many minutes under HX")),
    "DOSDIGST DATA?.BIN": Example(
        {"DATA1.BIN": DATA1, "DATA2.BIN": DATA2},
        lambda: dos(b"DATA1.BIN", DATA1) + e.writing(b"DATA2.BIN", b"DATA3.BIN"),
        {"DATA2.BIN": DATA2, "DATA3.BIN": e.result_text(b"DATA1.BIN", DATA1)}),
    "DOSDIGST @LIST.TXT": Example(
        {"LIST.TXT": b"DISK.IMG RESULT.TXT\r\n", "DISK.IMG": DISK},
        lambda: dos(b"DISK.IMG", DISK) + e.writing(b"RESULT.TXT"),
        {"RESULT.TXT": e.result_text(b"DISK.IMG", DISK)}),
    "C:\\DOSDIGST\\BIN\\DOSDIGST C:\\IMAGES\\DISK.IMG C:\\IMAGES\\DISK.MD5": Example(
        {"C:\\IMAGES\\DISK.IMG": DISK},
        lambda: dos(b"C:\\IMAGES\\DISK.IMG", DISK) + e.writing(b"C:\\IMAGES\\DISK.MD5"),
        {"C:\\IMAGES\\DISK.MD5": e.result_text(b"C:\\IMAGES\\DISK.IMG", DISK)}, shown="no host"),
    ">OUT.TXT DOSDIGST M5.BIN #1'000": Example({"M5.BIN": M5}, lambda: dos(b"M5.BIN", M5, 1000)),
    "C:\\TOOLS\\WINDIGST D:\\IMAGES\\DISK.IMG D:\\IMAGES\\DISK.MD5": Example(
        {"D:\\IMAGES\\DISK.IMG": DISK},
        lambda: win(b"D:\\IMAGES\\DISK.IMG", DISK) + e.writing(b"D:\\IMAGES\\DISK.MD5"),
        {"D:\\IMAGES\\DISK.MD5": e.result_text(b"D:\\IMAGES\\DISK.IMG", DISK)},
        not_on=not_under_hx("the manual gives it for Windows")),
    "D:\\TOOLS\\WINDIGST ABC.TXT": Example(
        {"ABC.TXT": b"abc"}, lambda: win(b"ABC.TXT", b"abc"), not_on=NOT_THE_DRIVE_RULE, drive_d=True),
    "D:WINDIGST ABC.TXT": Example(
        {"ABC.TXT": b"abc"}, None, not_on=NOT_THE_DRIVE_RULE, drive_d=True, shown="description"),
    "DOSDIGST DATA*.BIN": Example(
        {"DATA1.BIN": DATA1, "DATA2.BIN": DATA2, "DATA3.BIN": DATA2},
        lambda: dos(b"DATA1.BIN", DATA1) + e.writing(b"DATA3.BIN", b"DATA4.BIN"),
        {"DATA2.BIN": DATA2, "DATA3.BIN": DATA2, "DATA4.BIN": e.result_text(b"DATA1.BIN", DATA1)}),
    "WINDIGST DISK.IMG DISK.MD5": Example(
        {"DISK.IMG": DISK}, lambda: win(b"DISK.IMG", DISK) + e.writing(b"DISK.MD5"),
        {"DISK.MD5": e.result_text(b"DISK.IMG", DISK)},
        not_on={"wine": "the manual gives it for DOS under HX"}, shown="no dll"),
}


def manual_text():
    with open(MANUAL, encoding="ascii") as f:
        return f.read().replace("@VERSION@", pf.version())


def sections(text):
    """Section number -> its lines, by the headings "N. Title" over dashes."""
    lines = text.split("\n")
    found, current = {}, None
    for index, line in enumerate(lines):
        heading = re.match(r"^(\d+)\. ", line)
        if heading and index + 1 < len(lines) and re.match(r"^-+$", lines[index + 1]):
            current = heading.group(1)
            found[current] = []
        elif current:
            found[current].append(line)
    return found


def example_lines(text):
    """(the line, its command, its description with the lines indented
    further under it) for every line that starts like an example."""
    found = []
    lines = text.split("\n")
    for index, line in enumerate(lines):
        command, _, description = re.split(r"( {2,}|$)", line.strip(), maxsplit=1)
        if EXAMPLE_LINE.match(line) and line not in NOT_EXAMPLES and not re.search("[a-z]", command):
            for more in lines[index + 1:]:
                if not re.match(r"^ {4,}\S", more):
                    break
                description += " " + more.strip()
            found.append((line, command, description.strip()))
    return found


def indented_block(lines, first):
    """The lines indented by two blanks from the one that reads first, with
    the empty lines between them, without the indent."""
    start = next(i for i, line in enumerate(lines) if line.startswith("  " + first))
    block = []
    for line in lines[start:]:
        if line and not line.startswith("  "):
            break
        block.append(line[2:])
    while block and not block[-1]:
        block.pop()
    return block


def line_block(lines, first):
    """The lines at the margin from the one that starts with first to the
    indented text under them, and that text."""
    start = next(i for i, line in enumerate(lines) if line.startswith(first))
    block = []
    index = start
    while lines[index] and not lines[index].startswith("  "):
        block.append(lines[index])
        index += 1
    text = []
    while lines[index].startswith("  "):
        text.append(lines[index].strip())
        index += 1
    return block, " ".join(text)


def trimmed(data):
    """Each line without the blanks at its end, which the manual drops."""
    return CRLF.join(line.rstrip() for line in data.split(CRLF))


def shown_problems(kind, parts, run):
    """What the manual shows against a run: run is (output, errorlevel,
    files afterwards) of the example, or of its variant without a host or a
    DLL for "no host" and "no dll"."""
    output, level, after = run
    if kind == "run":
        want = CRLF + "\r\n".join(indented_block(parts["6"], "| windigest / dosdigest")).encode() + CRLF * 2
        if output is None or not e.timed_match(want, trimmed(output)):
            return ["section 6 shows %r,\n    the program printed %r" % (want, output)]
    elif kind == "result file":
        block = indented_block(parts["3"], "ABC.TXT 3 = $03")
        got = after.get("RESULT.TXT")
        if got is None or trimmed(got) != "\r\n".join(block + [""]).encode():
            return ["section 3 shows the result file as %r, RESULT.TXT holds %r" % (block, got)]
        if "(a blank follows $03 in the file)" in "\n".join(parts["3"]) and not got.startswith(b"ABC.TXT 3 = $03 \r\n"):
            return ["section 3 says a blank follows $03 in the file: %r" % got]
    elif kind == "no host":
        program = "C:\\DOSDIGST\\BIN\\DOSDIGST.EXE: "
        line = next(l for l in parts["6"] if l.startswith("  " + program))[2 + len(program):]
        _, text = line_block(parts["6"], line)
        code = int(re.match(r"Code (\d+)\.", text).group(1))
        want = (program + line).encode() + CRLF
        problems = []
        if output != want:
            problems.append("section 6 shows %r, the loader printed %r" % (want, output))
        if level != code:
            problems.append("section 6 gives code %d, the loader ended with %r" % (code, level))
        return problems
    elif kind == "no dll":
        block, text = line_block(parts["6"], "DPMILD32: Module=msvcrt.dll")
        code = int(re.search(r"Return code (\d+)\.", text).group(1))
        want = "\r\n".join(block + [""]).encode()
        problems = []
        if output != want:
            problems.append("section 6 shows %r, HX's loader printed %r" % (want, output))
        if level != code:
            problems.append("section 6 gives return code %d, HX's loader ended with %r" % (code, level))
        return problems
    return []


def words(command):
    """The program as typed and its arguments, without a redirection."""
    parts = command.split(" ")
    if parts[0].startswith(">"):
        parts = parts[1:]
    return parts[0], parts[1:]


def split_files(example):
    """(files of its own folder, files at an absolute DOS path by drive)."""
    own, absolute = {}, {}
    for name, data in example.files.items():
        if re.match(r"^[A-Z]:\\", name):
            absolute.setdefault(name[0], {})[name[3:].replace("\\", "/")] = data
        else:
            own[name] = data
    return own, absolute


# ---- DOS: the package's layout, C:\DOSDIGST\BIN with HDPMI32.EXE beside

def dos_drive(exe, host):
    """name on C: ("/" between folders) -> bytes or a path to copy."""
    return {"DOSDIGST/BIN/DOSDIGST.EXE": exe, "DOSDIGST/BIN/HDPMI32.EXE": host}


NO_HOST = "C:\\DOSDIGST\\BIN\\DOSDIGST C:\\IMAGES\\DISK.IMG C:\\IMAGES\\DISK.MD5"


def on_dosbox(names, exe, host, work):
    """command -> (output, errorlevel, files afterwards); and the no-host variant."""
    beside = dos_drive(exe, host)
    runs = []
    for index, command in enumerate(names + [NO_HOST]):
        own, absolute = split_files(EXAMPLES[command])
        beside.update(absolute.get("C", {}))
        if index == len(names):
            runs.append(box.Run([b"C:\\DOSDIGST\\BIN\\HDPMI32.EXE"], program=b"del"))
        program, args = words(command)
        runs.append(box.Run([a.encode("latin-1") for a in args], own, program=program.encode("latin-1")))
    session = box.Session(beside=beside, path=b"C:\\DOSDIGST\\BIN;Z:\\", timeout=280, work=work)
    outcome = session.run(runs)
    done = outcome.results[:len(names)] + outcome.results[len(names) + 1:]
    results = {}
    for index, (command, result) in enumerate(zip(names + [NO_HOST], done)):
        after = dict(result.after)
        for name in EXAMPLES[command].after:
            if name.startswith("C:\\"):
                path = os.path.join(outcome.drive, *name[3:].split("\\"))
                after[name] = box.read(path) if os.path.exists(path) else None
        key = "no host" if index == len(names) else command
        results[key] = (result.output, result.errorlevel, after)
    return results, (outcome.problem or "") + outcome.console


def on_freedos(names, exe, host, work):
    beside = dos_drive(exe, host)
    for command in names:
        for name, data in split_files(EXAMPLES[command])[1].get("C", {}).items():
            beside[name] = data
    runs = []
    for command in names:
        program, args = words(command)
        runs.append(fd.Run([a.encode("latin-1") for a in args], dict(split_files(EXAMPLES[command])[0]),
                           program=program.encode("latin-1")))
    program, args = words(NO_HOST)
    runs += [fd.Run([b"C:\\DOSDIGST\\BIN\\HDPMI32.EXE"], program=b"DEL"),
             fd.Run([a.encode("latin-1") for a in args], program=program.encode("latin-1"))]
    session = fd.Session(memory="jemmex", start=["set PATH=C:\\DOSDIGST\\BIN"], beside=beside,
                         timeout=280, work=os.path.join(work, "freedos"))
    outcome = session.run(runs)
    results = {}
    for command, result in zip(names, outcome.results):
        after = dict(result.after)
        for name in EXAMPLES[command].after:
            if name.startswith("C:\\"):
                path = os.path.join(outcome.drive, *name[3:].split("\\"))
                after[name] = box.read(path) if os.path.exists(path) else None
        results[command] = (result.output, result.errorlevel, after)
    last = outcome.results[-1]
    results["no host"] = (last.output, last.errorlevel, last.after)
    said = "%s; %s\n%s" % (outcome.boots, outcome.problem or "the batch ran to its end", outcome.console)
    return results, said


# ---- Windows: Wine, with C:\TOOLS\WINDIGST.EXE and a D: of its own

def on_wine(names, exe, work):
    prefix = os.path.join(work, "prefix")
    if wine_session.start(prefix) != 0:
        return {}, "no Wine prefix"
    results = {}
    try:
        d_drive = os.path.join(work, "d")
        os.makedirs(d_drive)
        link = os.path.join(prefix, "dosdevices", "d:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(d_drive, link)
        drive_c = os.path.join(prefix, "drive_c")
        support.put(os.path.join(drive_c, "TOOLS", "WINDIGST.EXE"), exe)
        for index, command in enumerate(names):
            example = EXAMPLES[command]
            own, absolute = split_files(example)
            folder = os.path.join(work, "X%02d" % index)
            os.makedirs(folder)
            support.put(os.path.join(folder, "WINDIGST.EXE"), exe)
            support.lay_out(folder, own)
            for name, size in example.sparse.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.truncate(size)
            roots = {"C": drive_c, "D": d_drive}
            for letter, files in absolute.items():
                for name, data in files.items():
                    support.put(os.path.join(roots[letter], *name.split("/")), data)
            program, args = words(command)
            run = subprocess.run(["wine", "cmd", "/c", program] + args, cwd=folder,
                                 env=wine_env.environment(prefix), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
            after = {n: d for n, d in support.files_of(folder).items()
                     if n != "WINDIGST.EXE" and n not in example.sparse}
            for name in example.after:
                if re.match(r"^[A-Z]:\\", name):
                    path = os.path.join(roots[name[0]], *name[3:].split("\\"))
                    after[name] = box.read(path) if os.path.exists(path) else None
            for name in example.sparse:
                os.remove(os.path.join(folder, name))
            results[command] = (run.stdout, run.returncode, after)
    finally:
        wine_session.stop(prefix)
    return results, ""


# ---- HX in DOSBox or on FreeDOS: WINDIGST.EXE at C:\ on the PATH, with or without MSVCRT.DLL

def on_hx(names, exe, dll, folder, runner):
    results, said = {}, []
    steps = []
    for command in names:
        program, args = words(command)
        steps.append(hx.Step([a.encode("latin-1") for a in args], split_files(EXAMPLES[command])[0],
                             program=program.encode("latin-1"), levels=256))
    for label, with_dll in (("", True), ("no dll", False)):
        platform = hx.Platform(runner, folder, exe, dll if with_dll else None, path=hx.PATH + b";C:\\")
        chosen = steps if with_dll else [s for s, c in zip(steps, names) if EXAMPLES[c].shown == "no dll"]
        dones, problem, words_said = platform.run(chosen, boots=2)
        said.append(problem or "")
        said.append(words_said)
        for command, done in zip(names if with_dll else [c for c in names if EXAMPLES[c].shown == "no dll"],
                                 dones):
            results[command if with_dll else label] = (done.output, done.errorlevel, done.after)
    return results, "\n".join(said)


def described(description):
    """What an example's description says it prints: its quoted lines, and
    its return code."""
    quoted = re.findall(r'"([^"]*)"', description)
    code = re.search(r"return code (\d+)", description)
    return "".join(q + "\r\n" for q in quoted).encode(), int(code.group(1)) if code else 0


def on_hx_drive_d(names, exe, dll, folder, work):
    """Under HX in DOSBox with C: current, HX in C:\\HX on the PATH and the
    program with its MSVCRT.DLL in D:\\TOOLS, D:'s current folder."""
    d_drive = os.path.join(work, "d")
    support.put(os.path.join(d_drive, "TOOLS", "WINDIGST.EXE"), exe)
    support.put(os.path.join(d_drive, "TOOLS", "MSVCRT.DLL"), dll)
    session = box.Session(beside={"HX/" + name: os.path.join(folder, name) for name in hx.HX_FILES},
                          disk_d=d_drive, d_folder=b"\\TOOLS", path=hx.PATH, start=hx.START[1:], timeout=240,
                          work=work)
    outcome = session.run([box.Run([], split_files(EXAMPLES[command])[0], program=command.encode("latin-1"))
                           for command in names])
    results = {command: (r.output, r.errorlevel, r.after) for command, r in zip(names, outcome.results)}
    return results, (outcome.problem or "") + outcome.console


def run_problems(example, run, flavour_after, description):
    output, level, after = run
    want, code = example.output() if example.output else b"", 0
    if example.shown == "description":
        want, code = described(description)
    problems = []
    if output is None or not e.timed_match(want, output):
        problems.append("printed %r,\n    expected %r" % (output, want))
    if level != code:
        problems.append("return code %r, expected %d" % (level, code))
    for name, data in example.after.items():
        got = next((d for n, d in after.items() if flavour_after(n) == flavour_after(name)), None)
        if got != data:
            problems.append("%s holds %r, expected %r" % (name, got, data))
    known = {flavour_after(n) for n in list(example.files) + list(example.after)}
    extra = sorted(n for n in after if not re.match(r"^[A-Z]:\\", n) and flavour_after(n) not in known)
    if extra:
        problems.append("its folder also holds %s" % ", ".join(extra))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--platforms", default=",".join(LABELS))
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    chosen = args.platforms.split(",")
    text = manual_text()
    parts = sections(text)
    failed = 0

    # Every example line has a row, every row a line, and some platform for it.
    lines = example_lines(text)
    commands = [command for _, command, _ in lines]
    descriptions = {command: description for _, command, description in lines}
    for line, command, _ in lines:
        if command not in EXAMPLES:
            failed += support.report("example %r" % line, ["no row in the check's table for %r" % command])
    for command in EXAMPLES:
        if command not in commands:
            failed += support.report("row %r" % command, ["the manual shows no such example"])
    runs = {p: [] for p in LABELS}
    for command in commands:
        if command not in EXAMPLES:
            continue
        program = EXAMPLE_LINE.match("  " + command).group(3)
        where = [p for p in PLATFORMS[program] if p not in EXAMPLES[command].not_on]
        if not where:
            failed += support.report("example %r" % command, ["no platform the manual names can run it"])
        for p in where:
            runs[p].append(command)

    host = dos_files.host()
    absent = [] if host else [dos_files.shared("hx", "HDPMI32.EXE")]
    if "freedos" in chosen or "hx-freedos" in chosen:
        absent += fd.missing_files("jemmex")
    hx_folder = dos_files.hx_folder()
    absent += dos_files.hx_missing()
    if absent:
        support.skip("the manual's examples", "not there: %s" % ", ".join(absent))

    dos_exe, win_exe = pf.built_exe(args.build_root, "dos"), pf.built_exe(args.build_root, "win")
    dll = pf.built_dos_msvcrt(args.build_root)
    work = tempfile.mkdtemp(prefix="manual-examples-") if args.work is None else os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for platform in [p for p in LABELS if p in chosen]:
        names = runs[platform]
        place = os.path.join(work, platform)
        os.makedirs(place)
        try:
            if platform == "dosbox":
                results, said = on_dosbox(names, dos_exe, host, place)
            elif platform == "freedos":
                results, said = on_freedos(names, dos_exe, host, place)
            elif platform == "wine":
                results, said = on_wine(names, win_exe, place)
            else:
                runner = "dosbox" if platform == "hx" else "freedos"
                results, said = on_hx([n for n in names if not EXAMPLES[n].drive_d], win_exe, dll, hx_folder,
                                      runner)
                on_d = [n for n in names if EXAMPLES[n].drive_d]
                if on_d:
                    more, more_said = on_hx_drive_d(on_d, win_exe, dll, hx_folder, place)
                    results.update(more)
                    said += "\n" + more_said
        except (RuntimeError, ValueError) as error:
            failed += support.report("%s: the session" % LABELS[platform], [str(error)])
            continue
        platform_failed = 0
        for command in names:
            example = EXAMPLES[command]
            run = results.get(command, (None, None, {}))
            problems = run_problems(example, run, lambda n: n.replace("/", "\\").upper(), descriptions[command])
            if example.shown in ("run", "result file"):
                problems += shown_problems(example.shown, parts, run)
            elif example.shown in ("no host", "no dll") and example.shown in results:
                problems += ["without %s: %s" % ("a host" if example.shown == "no host" else "MSVCRT.DLL", p)
                             for p in shown_problems(example.shown, parts, results[example.shown])]
            platform_failed += support.report("%s: %s" % (LABELS[platform], command), problems)
        if platform_failed:
            print("%s said:\n%s" % (LABELS[platform], said[-6000:]))
        failed += platform_failed
    print("the manual's examples: %s" % ("ok" if not failed else "%d check(s) failed" % failed))
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
