#!/usr/bin/env python3
"""FreeDOS in QEMU as a test platform for the DOS programs. A Session takes
runs - a program, its arguments and the files of its directory - and gives
each one's output, the files left behind and its exact errorlevel, with the
same interface as the DOSBox session (dosbox_session.py).

One Session is one boot of the FreeDOS floppy (../shared/dos, see its
README.md) with a hard disk C: made for it:

    C:\\RUN.BAT         the batch of the session, called by AUTOEXEC.BAT
    C:\\<program>       the program, with the files given to sit beside it
    C:\\QEXIT.COM       ends QEMU through the isa-debug-exit port
    C:\\T\\Rnnn\\        each run's own directory, its current one
    C:\\O\\Rnnn.OUT/.RC  each run's standard output and errorlevel

The commands given as `start` run first from C:\\ (a resident DPMI host, say),
each with its own output and errorlevel; then every run, so that many rows
share one boot (about a second) and still keep their results apart.

    python3 -m tests.harness.freedos_session [--memory none|himemx|jemmex] [--start 'HDPMI32 -r']
                       [--beside PATH] [--file NAME=PATH] PROGRAM [ARGUMENT...]

runs one command by hand and shows what it printed, the files of its directory
and its errorlevel.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from typing import List, Optional

from tests.harness import dos_files
from tests.harness.runs import Result, Run  # noqa: F401  (Run: the sessions' one run)
from tests.harness.support import SKIPPED, files_of, put, skip

# Our small DOS helpers (qexit, tail, screen...) are tests/freedos's sources.
HELPER_SOURCES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "freedos")

# Boots take longer on fewer than four cores (QEMU emulates on one core, and
# checks run side by side): the default boot timeout grows to match.
SLOWER = max(1, 4 // max(1, len(os.sched_getaffinity(0))))

# The third-party DOS files, as dos_files finds them.
FLOPPY = dos_files.FLOPPY
HOST = "hx/HDPMI32.EXE"
# Memory setups: the driver that CONFIG.SYS loads, or none (the floppy as it is).
MEMORY = {"none": None, "himemx": "himemx/HIMEMX.EXE", "jemmex": "jemm/JEMMEX.EXE"}
DEFAULT_MEMORY = "jemmex"  # what a FreeDOS install loads

# The disk C:: one FAT16 partition from cylinder 0, head 1 to the end of the
# last cylinder, with CHS values that match the geometry that QEMU is given.
HEADS, SECTORS = 16, 63
CYLINDER = HEADS * SECTORS * 512
PARTITION_START = SECTORS  # sectors before the partition
MIN_CYLINDERS = 32  # 16 MiB: enough 2 KiB clusters for FAT16, under 32 MiB

# QEXIT.COM's byte for "the batch got to its end"; QEMU exits with 2 * byte + 1.
DONE = b"Z"
DONE_STATUS = 2 * DONE[0] + 1
CUT_SHORT = b"E"  # AUTOEXEC.BAT's own way out, should RUN.BAT stop early
IDE_STALL = b"Timeout at await_ide"  # the BIOS's line when a read of C: stalled

# The longest command tail, leading blank included, that FreeCOM hands over
# unchanged (measured; DOS itself holds 126).
MAX_TAIL = 125
SHORT_NAME = re.compile(r"^[^.\\/ ]{1,8}(\.[^.\\/ ]{1,3})?$")
# Bytes that a line of the batch cannot hand to a program unchanged.
BATCH_BYTES = set(b"\r\n\x00%<>|")


shared = dos_files.shared


def missing_files(memory=DEFAULT_MEMORY, others=()):
    """The shared DOS files that a session needs and that are not there."""
    needed = [FLOPPY] + ([MEMORY[memory]] if MEMORY[memory] else []) + list(others)
    return dos_files.missing(*needed)


def files_or_skip(what, memory=DEFAULT_MEMORY, others=()):
    """Ends a check as skipped (under CI, failed) when a shared file is absent."""
    absent = missing_files(memory, others)
    if absent:
        skip(what, "not there: %s" % ", ".join(absent))


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


@dataclass
class Outcome:
    started: List[Result]
    results: List[Result]
    status: Optional[int]  # QEMU's exit status; None when it was killed
    problem: Optional[str]  # None when the batch ran to its end
    console: str  # what QEMU itself said
    drive: str  # the files of C: afterwards, on this machine
    seconds: float  # the last boot's time, from QEMU's start to its end
    boots: str  # each boot's time and the BIOS's IDE stalls in it


def dos_name(name):
    """The name as DOS stores it; ValueError for what is not 8.3."""
    parts = name.replace("\\", "/").split("/")
    if not all(SHORT_NAME.match(p) for p in parts):
        raise ValueError("not an 8.3 name: %s" % name)
    return "/".join(p.upper() for p in parts)


def batch_line(*words, redirect=None):
    """A command of the batch, its redirection first (FreeCOM takes ' for a quote
    when it looks for one further on)."""
    line = b" ".join(_bytes(w) for w in words)
    if set(line) & BATCH_BYTES:
        raise ValueError("the batch cannot carry %r" % line)
    return b">" + redirect + b" " + line if redirect else line


def helper(name, build=None):
    """The path of our helper NAME.COM (qexit, tail, screen), assembled by nasm
    into a folder named after its source's digest, so that a stale copy from
    another tree is never taken for it."""
    source = os.path.join(HELPER_SOURCES, name + ".asm")
    with open(source, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    build = build or os.environ.get("FREEDOS_HELPERS") or os.path.join(
        tempfile.gettempdir(), "freedos-helpers-%d" % os.getuid())
    target = os.path.join(build, digest, name.upper() + ".COM")
    if not os.path.exists(target):
        os.makedirs(os.path.dirname(target), exist_ok=True)
        building = "%s.%d.%d" % (target, os.getpid(), threading.get_ident())
        subprocess.run(["nasm", "-f", "bin", "-o", building, source], check=True, timeout=60)
        os.replace(building, target)  # whole, for boots started side by side
    return target


# FreeCOM's line for a command it found no program for, as it shows on the
# screen (standard error), not in the command's output file.
REFUSAL = re.compile(rb'Bad command or filename - "([^"]*)"\.')
SCREEN_COLUMNS, SCREEN_ROWS = 80, 25
# FreeCOM's words on the screen when the break key reached it: its question
# whether to end a batch, and its halt when DOS would end the shell itself.
BATCH_QUESTION = b"Terminate batch"
HALTED = b"System halted"


def screen_dump_run(name=b"SCREEN.BIN"):
    """The run that copies the text screen to C:\\name (SCREEN.COM at C:\\)."""
    return Run([b"DUMP", name], program=b"C:\\SCREEN.COM")


def screen_lines(dump):
    """The text of each row of a SCREEN DUMP file (5 bytes of state first)."""
    cells = dump[5:]
    rows = min(SCREEN_ROWS, len(cells) // (2 * SCREEN_COLUMNS))
    return [bytes(cells[2 * (r * SCREEN_COLUMNS + c)] for c in range(SCREEN_COLUMNS)).rstrip()
            for r in range(rows)]


def refused(dump):
    """The commands FreeCOM refused, as typed, from what the screen still shows."""
    return [m.group(1) for line in screen_lines(dump) for m in [REFUSAL.search(line)] if m]


def _mtools_env():
    # 8.3 entries only (DOS would leave long names stale), no user settings.
    return dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null")


def _mtools(*command, timeout=60):
    run = subprocess.run(list(command), env=_mtools_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=timeout)
    if run.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), run.stderr.decode(errors="replace")))
    return run.stdout


def configuration(original, memory):
    """CONFIG.SYS as the floppy has it, with /F on SHELL (a critical error fails
    instead of asking) and the memory driver, if any, loaded from A:."""
    lines = original.decode("latin-1").replace("\r\n", "\n").rstrip("\n").split("\n")
    out = []
    for line in lines:
        if line.upper().startswith("SHELL=") and " /F" not in line.upper():
            line += " /F"
        out.append(line)
        if line.upper().startswith("DOS=") and MEMORY[memory]:
            out.append("DEVICE=A:\\" + os.path.basename(MEMORY[memory]))
    if not any(l.upper().startswith("SHELL=") for l in out):
        raise RuntimeError("the floppy's CONFIG.SYS has no SHELL line")
    if MEMORY[memory] and not any(l.startswith("DEVICE=A:") for l in out):
        out.insert(0, "DEVICE=A:\\" + os.path.basename(MEMORY[memory]))
    return ("\r\n".join(out) + "\r\n").encode("latin-1")


AUTOEXEC = b"@ECHO OFF\r\nC:\r\nCD \\\r\nCALL \\RUN.BAT\r\n\\QEXIT.COM " + CUT_SHORT + b"\r\n"
# A session at the prompt: after RUN.BAT the shell waits at C:\> for what
# `during` types; its last command is QEXIT.COM Z.
AUTOEXEC_PROMPT = b"@ECHO OFF\r\nC:\r\nCD \\\r\nCALL \\RUN.BAT\r\nECHO ON\r\n"


def make_floppy(path, memory, autoexec=AUTOEXEC):
    shutil.copyfile(shared(FLOPPY), path)
    os.chmod(path, 0o644)
    image = path
    config = configuration(_mtools("mtype", "-i", image, "::CONFIG.SYS"), memory)
    work = os.path.dirname(path)
    for name, data in (("CONFIG.SYS", config), ("AUTOEXEC.BAT", autoexec)):
        local = os.path.join(work, name)
        with open(local, "wb") as f:
            f.write(data)
        _mtools("mcopy", "-o", "-i", image, local, "::" + name)
    if MEMORY[memory]:
        _mtools("mcopy", "-o", "-i", image, shared(MEMORY[memory]), "::" + os.path.basename(MEMORY[memory]))


def chs(lba):
    cylinder, rest = divmod(lba, HEADS * SECTORS)
    head, sector = divmod(rest, SECTORS)
    return bytes([head, ((cylinder >> 2) & 0xC0) | (sector + 1), cylinder & 0xFF])


def partitioned(path, cylinders, kind=None, chs_of=chs):
    """A disk of that many cylinders with an MBR and one partition of that
    kind (by default FAT16 as its size wants), not yet formatted; the mtools
    image name of the partition and its sectors."""
    total = cylinders * HEADS * SECTORS
    sectors = total - PARTITION_START
    if kind is None:
        kind = 0x04 if total < 65536 else 0x06
    entry = (b"\x80" + chs_of(PARTITION_START) + bytes([kind]) + chs_of(total - 1)
             + PARTITION_START.to_bytes(4, "little") + sectors.to_bytes(4, "little"))
    mbr = bytearray(512)
    mbr[446:462] = entry
    mbr[510:512] = b"\x55\xaa"
    with open(path, "wb") as f:
        f.write(mbr)
        f.truncate(total * 512)
    image = "%s@@%d" % (path, PARTITION_START * 512)
    return image, sectors


def small_disk(path, cylinders=1, full=False):
    """A FAT12 disk for D: (one cylinder: about 500 KiB); full: a file
    FILLER.BIN takes every byte that is free. (path, cylinders), as Session's
    disk_d wants them."""
    image, sectors = partitioned(path, cylinders, kind=0x01)
    _mtools("mformat", "-i", image, "-T", str(sectors), "-h", str(HEADS), "-s", str(SECTORS),
            "-H", str(PARTITION_START), "-v", "SMALL", "::")
    if full:
        free = disk_free(image)
        with tempfile.NamedTemporaryFile() as filler:
            filler.truncate(free)
            filler.flush()
            _mtools("mcopy", "-i", image, filler.name, "::/FILLER.BIN")
        if disk_free(image) != 0:
            raise RuntimeError("%s: %d bytes still free after the filler" % (path, disk_free(image)))
    return path, cylinders


def floppy_disk(path, files):
    """A 1.44 MB floppy image holding files (DOS name -> bytes), for B:."""
    with open(path, "wb") as f:
        f.truncate(1474560)
    _mtools("mformat", "-i", path, "-f", "1440", "-v", "FLOPPY", "::")
    with tempfile.TemporaryDirectory() as here:
        for name, data in files.items():
            local = os.path.join(here, dos_name(name))
            with open(local, "wb") as f:
                f.write(data)
            _mtools("mcopy", "-i", path, local, "::/" + dos_name(name))
    return path


def disk_free(image):
    said = _mtools("mdir", "-i", image, "::/").decode(errors="replace")
    found = re.search(r"([\d ]+) bytes free", said)
    if not found:
        raise RuntimeError("mdir says no free space: %s" % said)
    return int(found.group(1).replace(" ", ""))


def disk_files(path):
    """The files of the partition of a disk from small_disk, with their bytes."""
    image = "%s@@%d" % (path, PARTITION_START * 512)
    with tempfile.TemporaryDirectory() as back:
        _mtools("mcopy", "-s", "-n", "-i", image, "::/*", back + "/")
        upper_case(back)
        return files_of(back)


def make_disk(path, stage):
    """An MBR with one FAT16 partition holding the tree under stage."""
    size = sum(len(d) for d in files_of(stage).values())
    cylinders = max(MIN_CYLINDERS, -(-(2 * size + (1 << 20)) // CYLINDER))
    image, sectors = partitioned(path, cylinders)
    _mtools("mformat", "-i", image, "-T", str(sectors), "-h", str(HEADS), "-s", str(SECTORS),
            "-H", str(PARTITION_START), "-c", "4", "-v", "TESTS", "::")
    entries = sorted(os.listdir(stage))
    if entries:
        _mtools("mcopy", "-s", "-i", image, *[os.path.join(stage, e) for e in entries], "::/")
    return image, cylinders


class Session:
    """One boot: the program (a file on this machine, put at C:\\NAME), the files
    `beside` it (DOS name -> path or bytes), the memory setup, the commands to
    start first, a timeout for each boot (default from the number of runs), and
    how many times a boot that overran it is made afresh and tried again.
    disk_d: a disk image of the test's own (see small_disk) that DOS sees as
    D:, left as the boot leaves it for the test to read. memory_mib: the
    machine's memory in all. cpu: QEMU's CPU model (-cpu 486, pentium;
    QEMU's own by default). floppy_b: a floppy image (see floppy_disk) that DOS
    sees in B:, write-protected; without one B: is a drive with no disk.
    prompt: the batch ends at the shell's prompt instead of ending QEMU, for
    `during` to type commands at (the last one C:\\QEXIT.COM Z)."""

    def __init__(self, program=None, name=None, memory=DEFAULT_MEMORY, start=(), beside=None,
                 timeout=None, work=None, helpers=None, retries=1, disk_d=None, memory_mib=32, during=None,
                 cpu=None, floppy_b=None, prompt=False):
        if memory not in MEMORY:
            raise ValueError("memory setup %r: one of %s" % (memory, ", ".join(MEMORY)))
        self.program = program
        self.name = dos_name(name or os.path.basename(program)) if program else None
        self.memory = memory
        self.start = [_bytes(s) for s in start]
        self.beside = dict(beside or {})
        self.timeout = timeout
        self.work = work
        self.helpers = helpers
        self.retries = retries
        self.disk_d = disk_d
        self.memory_mib = memory_mib
        self.during = during  # called with QEMU's monitor while it runs (key_presses.py)
        self.cpu = cpu
        self.floppy_b = floppy_b
        self.prompt = prompt

    def batch(self, runs):
        lines = [b"@ECHO OFF"]
        for index, command in enumerate(self.start):
            lines += [batch_line(command, redirect=b"\\O\\S%03d.OUT" % index),
                      b">\\O\\S%03d.RC ECHO %%ERRORLEVEL%%" % index]
        for index, run in enumerate(runs):
            if run.env or run.dos_version:
                raise ValueError("run %d: a FreeDOS session sets no environment or DOS version" % index)
            program = run.program if run.program is not None else b"C:\\" + self.name.encode()
            words = [program] + [b'""' if a == b"" else _bytes(a) for a in run.args]
            tail = len(b" ".join(words)) - len(program)
            if tail > MAX_TAIL:
                raise ValueError("run %d: a command tail of %d bytes; FreeCOM passes %d unchanged"
                                 % (index, tail, MAX_TAIL))
            command = batch_line(*words, redirect=None if run.screen else b"\\O\\R%03d.OUT" % index)
            cwd = b"\\T\\R%03d" % index if run.cwd is None else _bytes(run.cwd)
            lines += [batch_line(b"CD", cwd), command,
                      b">\\O\\R%03d.RC ECHO %%ERRORLEVEL%%" % index, b"CD \\"]
        if not self.prompt:
            lines.append(b"\\QEXIT.COM " + DONE)
        return b"\r\n".join(lines) + b"\r\n"

    def run(self, runs):
        runs = list(runs)
        if any(r.program is None for r in runs) and not self.program:
            raise ValueError("a run without a program in a session without one")
        if self.work:
            os.makedirs(self.work, exist_ok=True)
            return self._run_in(self.work, runs)
        with tempfile.TemporaryDirectory(prefix="freedos-") as work:
            return self._run_in(work, runs)

    def _run_in(self, work, runs):
        stage = os.path.join(work, "stage")
        back = os.path.join(work, "drive")
        for directory in (stage, back):
            shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(os.path.join(stage, "O"))
        os.makedirs(os.path.join(stage, "T"))
        placed = {"RUN.BAT", "QEXIT.COM", "T", "O"}

        def put_on_c(name, data_or_path):
            put(os.path.join(stage, dos_name(name)), data_or_path)

        for name, what in ([(self.name, self.program)] if self.program else []) + list(self.beside.items()):
            if dos_name(name) in placed:
                raise ValueError("%s is there twice on C:" % name)
            placed.add(dos_name(name))
            put_on_c(name, what)
        put_on_c("QEXIT.COM", helper("qexit", self.helpers))
        put_on_c("RUN.BAT", self.batch(runs))
        befores = []
        for index, run in enumerate(runs):
            directory = "T/R%03d" % index
            os.makedirs(os.path.join(stage, directory))
            names = set()
            for name, data in run.files.items():
                if name.endswith("/"):  # a directory of its own ("SUB/": None)
                    os.makedirs(os.path.join(stage, directory, dos_name(name[:-1])), exist_ok=True)
                    continue
                if dos_name(name) in names:
                    raise ValueError("run %d: %s is there twice" % (index, name))
                names.add(dos_name(name))
                put_on_c(directory + "/" + name, data)
            befores.append(files_of(os.path.join(stage, directory)))

        floppy = os.path.join(work, "floppy.img")
        disk = os.path.join(work, "c.img")
        bios = os.path.join(work, "bios.log")
        # Room for one stall of the BIOS's 32 s IDE timeout (see boot()).
        timeout = self.timeout or (60 + 3 * (len(runs) + len(self.start))) * SLOWER
        tries = []
        for _ in range(1 + self.retries):
            make_floppy(floppy, self.memory, AUTOEXEC_PROMPT if self.prompt else AUTOEXEC)
            image, cylinders = make_disk(disk, stage)
            began = time.monotonic()
            status, console, problem = boot(floppy, disk, cylinders, timeout, bios, self.disk_d,
                                           self.memory_mib, self.during, self.cpu, self.floppy_b)
            seconds = time.monotonic() - began
            with open(bios, "rb") as f:
                stalls = f.read().count(IDE_STALL)
            tries.append("%.1f s%s" % (seconds, ", %d IDE stall(s)" % stalls if stalls else ""))
            if status is not None:
                break

        os.makedirs(back)
        _mtools("mcopy", "-s", "-n", "-i", image, "::/*", back + "/")
        upper_case(back)

        def result(prefix, index, before):
            out = os.path.join(back, "O", "%s%03d.OUT" % (prefix, index))
            rc = os.path.join(back, "O", "%s%03d.RC" % (prefix, index))
            level = None
            if os.path.exists(rc):
                with open(rc, "rb") as f:
                    said = f.read().strip()
                level = int(said) if said.isdigit() else None
            output = None
            if os.path.exists(out):
                with open(out, "rb") as f:
                    output = f.read()
            after = files_of(os.path.join(back, "T", "R%03d" % index)) if prefix == "R" else {}
            return Result(output, level, before, after)

        started = [result("S", i, {}) for i in range(len(self.start))]
        results = [result("R", i, befores[i]) for i in range(len(runs))]
        if problem is None and status != DONE_STATUS:
            problem = "the batch did not get to its end: QEMU ended with %s" % status
        return Outcome(started, results, status, problem, console, back, seconds, "; ".join(tries))


def report_boot(rows, outcome):
    """Prints a line on a boot that ran rows rows (its time and IDE stalls)
    and, when its batch did not get to the end, a FAIL line; 1 then, else 0."""
    print("     (a boot of %d rows: %s)" % (rows, outcome.boots))
    if outcome.problem:
        print("FAIL boot of %d rows: %s\nQEMU said: %s" % (rows, outcome.problem, outcome.console))
        return 1
    return 0


def upper_case(directory):
    """mtools may show short names in lower case; DOS names are upper case."""
    for root, dirs, names in os.walk(directory, topdown=False):
        for name in dirs + names:
            if name != name.upper():
                os.rename(os.path.join(root, name), os.path.join(root, name.upper()))


def boot(floppy, disk, cylinders, timeout, bios_log, disk_d=None, memory_mib=32, during=None, cpu=None,
         floppy_b=None):
    """Boots FreeDOS from the floppy with C: and waits for QEMU to end; returns
    (exit status or None, QEMU's own output, problem or None).

    In a few boots in a hundred, more on a loaded machine, a read of C: stalls
    until the BIOS gives up after its 32 s IDE timeout and tries again; its log
    (the debug port 0x402, kept in bios_log) then says "Timeout at await_ide".
    The run goes on correctly, only later. A virtio disk has no such stall but
    the BIOS's virtio driver does not work under JEMMEX's virtual 8086 mode
    (a boot reset, the FAT of C: damaged), so C: stays on IDE.

    during, if given, is called in a thread of its own with the path of QEMU's
    monitor socket while QEMU runs (to press keys, say)."""
    command = [
        "qemu-system-i386", "-nodefaults", "-accel", "tcg", "-m", str(memory_mib), "-vga", "std",
        "-display", "none", "-no-reboot",
        "-chardev", "file,id=bios,path=%s" % bios_log, "-device", "isa-debugcon,iobase=0x402,chardev=bios",
        "-drive", "file=%s,format=raw,if=floppy,index=0" % floppy,
        # B:: a drive, so that touching it does not ask for a disk; empty or
        # a write-protected disk.
        "-drive", "if=floppy,index=1" + (",file=%s,format=raw,readonly=on" % floppy_b if floppy_b else ""),
        "-drive", "file=%s,format=raw,if=none,id=c" % disk,
        "-device", "ide-hd,drive=c,bus=ide.0,unit=0,cyls=%d,heads=%d,secs=%d" % (cylinders, HEADS, SECTORS),
        "-boot", "a", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
    ]
    if cpu:
        command[1:1] = ["-cpu", cpu]
    if disk_d:
        image, d_cylinders = disk_d
        command[-4:-4] = [
            "-drive", "file=%s,format=raw,if=none,id=d" % image,
            "-device", "ide-hd,drive=d,bus=ide.0,unit=1,cyls=%d,heads=%d,secs=%d" % (d_cylinders, HEADS, SECTORS)]
    monitor = os.path.join(os.path.dirname(bios_log), "monitor.sock")
    if during:
        command += ["-monitor", "unix:%s,server=on,wait=off" % monitor]
    machine = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    if during:
        threading.Thread(target=during, args=(monitor,), daemon=True).start()
    try:
        said, _ = machine.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        machine.kill()
        said, _ = machine.communicate()
        return None, said.decode(errors="replace"), "QEMU did not end within %d s" % timeout
    return machine.returncode, said.decode(errors="replace"), None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--memory", choices=sorted(MEMORY), default=DEFAULT_MEMORY)
    parser.add_argument("--start", action="append", default=[], help="a DOS command to run first, from C:\\")
    parser.add_argument("--beside", action="append", default=[], help="a file to put beside the program")
    parser.add_argument("--file", action="append", default=[], help="NAME=PATH: a file of the run's directory")
    parser.add_argument("--name", help="the program's 8.3 name on C: (default: its own)")
    parser.add_argument("--timeout", type=int)
    parser.add_argument("program")
    parser.add_argument("arguments", nargs="*")
    args = parser.parse_args()
    files_or_skip("FreeDOS run", args.memory)
    beside = {os.path.basename(p): p for p in args.beside}
    files = {}
    for given in args.file:
        name, _, path = given.partition("=")
        with open(path, "rb") as f:
            files[name] = f.read()
    try:
        session = Session(args.program, args.name, args.memory, args.start, beside, args.timeout)
        outcome = session.run([Run([os.fsencode(a) for a in args.arguments], files)])
    except ValueError as error:
        print("freedos_session: %s (--name gives the program an 8.3 name)" % error, file=sys.stderr)
        return 2
    for command, started in zip(args.start, outcome.started):
        print("start %r: errorlevel %s, printed %r" % (command, started.errorlevel, started.output))
    result = outcome.results[0]
    sys.stdout.flush()
    sys.stdout.buffer.write(result.output or b"")
    for name, data in sorted(result.after.items()):
        state = "new" if name not in result.before else "changed" if result.before[name] != data else "kept"
        print("file %s (%d bytes, %s)" % (name, len(data), state))
    print("errorlevel %s" % result.errorlevel)
    if outcome.problem:
        print("problem: %s\nQEMU said: %s" % (outcome.problem, outcome.console))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
