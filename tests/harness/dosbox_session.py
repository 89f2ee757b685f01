"""One headless DOSBox session over a directory mounted as C:, running a batch
of DOS commands, for the checks of the DOS programs. Every session runs under
a timeout and is killed outright when it overruns (DOSBox ignores SIGTERM).
Session takes runs (runs.py) as FreeDOS's does and gives each its output, its
errorlevel and its directory before and after; its batch() is the one writer
of a DOSBox batch.

The DPMI host is HX's HDPMI32.EXE as dos_files finds it (never from the
network); host_or_skip() ends a check as skipped without it (under CI, failed).
"""
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass
from typing import List, Optional

from tests.harness import dos_files
from tests.harness.runs import Result, Run, typed  # noqa: F401  (Run: the sessions' one run)
from tests.harness.support import SKIPPED, files_of, lay_out, put
# The commands go into a batch file on C:, since DOSBox's autoexec holds little.
BATCH = "RUN_ALL.BAT"


host_or_skip = dos_files.host_or_skip


def put_host(host, drive, name="HDPMI32.EXE"):
    shutil.copyfile(host, os.path.join(drive, name))


# The name that the packages give the program, 8.3 as DOS wants it.
PROGRAM = "DOSDIGST.EXE"


# DOSBox's memory setups: extra configuration lines, and the return code of the
# DPMI host started plainly there (its mode: 1 XMS, 0 raw).
MEMORY_SETUPS = {
    "default": ([], 1),
    "no-xms-ems": (["[dos]", "xms=false", "ems=false"], 0),
}


def configuration(drive, cycles="max", memory="default", memsize=31):
    return "\n".join(MEMORY_SETUPS[memory][0] + [
        "[sdl]", "fullscreen=false", "output=surface",
        "[dosbox]", "machine=svga_s3", "memsize=%d" % memsize,
        "[cpu]", "core=auto", "cycles=%s" % cycles,
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[serial]", "serial1=disabled", "serial2=disabled",
        "[autoexec]", "mount c \"%s\"" % drive, "c:", "call %s" % BATCH, "exit",
    ]) + "\n"


def run(work, drive, commands, timeout=240, cycles="max", memory="default", memsize=31):
    """Runs the commands (bytes or str lines) in DOSBox; returns DOSBox's own
    output, or raises RuntimeError when the session overran its timeout."""
    lines = [c.decode("latin-1") if isinstance(c, bytes) else c for c in commands]
    with open(os.path.join(drive, BATCH), "w", encoding="latin-1", newline="\r\n") as f:
        f.write("\n".join(["@echo off"] + lines) + "\n")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w", encoding="latin-1", newline="\n") as f:
        f.write(configuration(drive, cycles, memory, memsize))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    box = subprocess.Popen(["dosbox", "-conf", conf, "-exit"], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        said, _ = box.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        box.kill()
        box.communicate()
        raise RuntimeError("DOSBox did not end within %d s" % timeout)
    return said.decode(errors="replace")


def errorlevel_lines(out_name, lowest=0, highest=255):
    """Batch lines that write the exact return code of the previous command to out_name."""
    label = out_name.replace(".", "_").replace("\\", "_")
    lines = []
    for level in range(highest, lowest - 1, -1):
        lines.append("if errorlevel %d goto %s_%d" % (level, label, level))
    lines.append("goto %s_end" % label)
    for level in range(highest, lowest - 1, -1):
        lines += [":%s_%d" % (label, level), "echo %d>%s" % (level, out_name), "goto %s_end" % label]
    lines.append(":%s_end" % label)
    return lines


def read(path):
    with open(path, "rb") as f:
        return f.read()


DOS_VERSION = (5, 0)  # what DOSBox reports unless told otherwise


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


def _dos_path(name):
    """A DOS name ("\\" or "/" between folders) as a path under C: on this machine."""
    return os.fsdecode(_bytes(name)).replace("\\", "/")


@dataclass
class Outcome:
    started: List[Result]  # the start commands', from C:\\
    results: List[Result]
    ended: List[Result]  # the end commands', from C:\\
    problem: Optional[str]  # None when DOSBox ended within its timeout
    console: str  # what DOSBox itself said
    drive: str  # C: afterwards, on this machine


class Session:
    """One DOSBox session, as freedos_session.Session is one boot: the program
    (a file on this machine, put at C:\\NAME), the files `beside` it (DOS name
    -> path or bytes; "SUB/": None a folder), path: the PATH set first,
    commands to start first and to end with (from C:\\), the memory setup
    (MEMORY_SETUPS) and size, disk_d: a folder mounted as D: with d_folder
    its current one, levels: the errorlevels told apart for a run that names
    none. C: is work/c (made afresh unless work is given: then what it holds
    stays); each run gets C:\\T\\Rnnn unless it names its cwd, its output in
    C:\\O\\Rnnn.OUT and its errorlevel in C:\\O\\Rnnn.RC. directories: the
    before and after of a run list its folders too. setup: called with C:'s
    folder once it is laid out, before DOSBox starts; it returns the teardown
    (mounts.py)."""

    def __init__(self, program=None, name=PROGRAM, memory="default", start=(), end=(), beside=None, path=None,
                 disk_d=None, d_folder=None, timeout=240, cycles="max", memsize=31, levels=256, work=None,
                 directories=False, setup=None):
        if memory not in MEMORY_SETUPS:
            raise ValueError("memory setup %r: one of %s" % (memory, ", ".join(MEMORY_SETUPS)))
        self.program, self.name = program, name
        self.memory, self.memsize, self.cycles, self.timeout = memory, memsize, cycles, timeout
        self.start, self.end = [_bytes(c) for c in start], [_bytes(c) for c in end]
        self.beside = dict(beside or {})
        self.path = None if path is None else _bytes(path)
        self.disk_d, self.d_folder = disk_d, None if d_folder is None else _bytes(d_folder)
        self.levels, self.work, self.directories = levels, work, directories
        self.setup = setup

    def _command(self, line, out, levels, screen=False):
        """A command of the batch, its output to C:\\O\\out.OUT (unless left on
        the screen), its errorlevel to C:\\O\\out.RC."""
        lines = [line if screen else line + b" > \\O\\" + out + b".OUT"]
        return lines + [c.encode() for c in errorlevel_lines("\\O\\%s.RC" % out.decode(), 0, levels - 1)]

    def batch(self, runs):
        """The session's batch: the one place where a DOSBox batch is written."""
        lines = []
        if self.disk_d is not None:
            lines += [b'mount d "%s"' % os.fsencode(self.disk_d)]
            if self.d_folder is not None:
                lines += [b"D:", b"cd " + self.d_folder, b"C:"]
        if self.path is not None:
            lines.append(b"set PATH=" + self.path)
        for index, command in enumerate(self.start):
            lines += self._command(command, b"S%03d" % index, self.levels)
        for index, run in enumerate(runs):
            program = run.program if run.program is not None else b"\\" + _bytes(self.name)
            name = b"R%03d" % index
            lines += [b"set %s=%s" % (_bytes(k), _bytes(v)) for k, v in sorted(run.env.items())]
            lines.append(b"cd " + (b"\\T\\" + name if run.cwd is None else _bytes(run.cwd)))
            if run.dos_version:
                lines.append(b"ver set %d %d" % run.dos_version)
            lines += self._command(typed(program, [_bytes(a) for a in run.args]), name, run.levels or self.levels,
                                   run.screen)
            if run.dos_version:
                lines.append(b"ver set %d %d" % DOS_VERSION)
            lines.append(b"cd \\")
            lines += [b"set %s=" % _bytes(k) for k in sorted(run.env)]
        for index, command in enumerate(self.end):
            lines += self._command(command, b"E%03d" % index, self.levels)
        return lines

    def run(self, runs):
        runs = list(runs)
        if self.work:
            os.makedirs(self.work, exist_ok=True)
            return self._run_in(self.work, runs)
        with tempfile.TemporaryDirectory(prefix="dosbox-") as work:
            return self._run_in(work, runs)

    def _run_in(self, work, runs):
        drive = os.path.join(work, "c")
        os.makedirs(os.path.join(drive, "O"), exist_ok=True)
        if self.program:
            put(os.path.join(drive, self.name), self.program)
        lay_out(drive, {_dos_path(n): w for n, w in self.beside.items()})
        befores = []
        for index, one in enumerate(runs):
            directory = os.path.join(drive, "T", "R%03d" % index)
            if one.cwd is None:
                os.makedirs(directory)
                lay_out(directory, one.files)
            elif one.files:
                raise ValueError("run %d names its cwd: its files go beside the program" % index)
            befores.append(files_of(directory, self.directories) if one.cwd is None else {})
        teardown = self.setup(drive) if self.setup else None
        try:
            said, problem = run(work, drive, self.batch(runs), timeout=self.timeout, cycles=self.cycles,
                                memory=self.memory, memsize=self.memsize), None
        except RuntimeError as error:
            said, problem = "", str(error)
        finally:
            if teardown:
                teardown()

        def result(name, before, directory=None):
            out = os.path.join(drive, "O", name + ".OUT")
            rc = os.path.join(drive, "O", name + ".RC")
            level = read(rc).strip() if os.path.exists(rc) else b""
            after = files_of(directory, self.directories) if directory and os.path.isdir(directory) else {}
            return Result(read(out) if os.path.exists(out) else None, int(level) if level.isdigit() else None,
                          before, after)

        return Outcome([result("S%03d" % i, {}) for i in range(len(self.start))],
                       [result("R%03d" % i, befores[i], os.path.join(drive, "T", "R%03d" % i) if r.cwd is None
                               else None) for i, r in enumerate(runs)],
                       [result("E%03d" % i, {}) for i in range(len(self.end))], problem, said, drive)
