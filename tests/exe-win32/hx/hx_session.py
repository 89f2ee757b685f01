"""windigest.exe on DOS under the HX extender, started as a user starts it:
HDPMI32 -r, HXLDR32, then WINDIGST with its arguments. The program goes on C:
under the name the packages give it, WINDIGST.EXE, with our MSVCRT.DLL
(src/msvcrt) beside it (HX has none); HX's own files go to C:\\HX on the PATH, taken from
../shared/dos/hx (or HX_DIR=path), never copied into the repository. The
program stays on the current drive, C: (HXLDR32's rule for other drives:
docs/faults.md).

Two platforms run the same steps (--runner):

    dosbox   headless DOSBox (tests/dos-exe/dosbox_session.py), one session
    freedos  FreeDOS in QEMU under JEMMEX (tests/freedos/freedos_session.py),
             the steps shared out over boots side by side where they allow it

A check describes its steps (Step: a program with its arguments, the files of
its own directory C:\\T\\nnn, output to a file or left on the screen) and gets
back for each the output, the errorlevel and its directory before and after.
"""
import concurrent.futures
import os
import shutil
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Dict, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos-exe"))
sys.path.insert(0, os.path.join(ROOT, "tests", "freedos"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import dosbox_session as box  # noqa: E402
import freedos_session as fd  # noqa: E402
from support import files_of, lay_out, put  # noqa: E402

SKIPPED = box.SKIPPED
HX_FILES = ["HDPMI32.EXE", "DPMILD32.EXE", "DKRNL32.DLL", "HXLDR32.EXE"]
PROGRAM = b"\\WINDIGST.EXE"
RUNNERS = {"dosbox": "DOSBox", "freedos": "FreeDOS in QEMU under JEMMEX"}
FREEDOS_MEMORY = "jemmex"
# DOSBox's batch learns the errorlevel by "if errorlevel" tests: this many
# values, the highest standing for itself and every one above.
DOSBOX_LEVELS = 4
# The user's start of HX: the PATH to it, the DPMI host resident, the PE loader's TSR.
PATH = b"C:\\HX"
START = [b"set PATH=" + PATH, b"HDPMI32 -r", b"HXLDR32"]


@dataclass
class Step:
    args: List[bytes]
    files: Dict[str, Optional[bytes]] = field(default_factory=dict)  # "SUB/": None is a directory
    program: bytes = PROGRAM  # as typed, from the root of C:
    screen: bool = False  # the output left on the console
    levels: int = DOSBOX_LEVELS  # in DOSBox, the errorlevels told apart (the highest stands for those above)


@dataclass
class Done:
    output: Optional[bytes]  # None: no output file (the step did not run, or screen)
    errorlevel: Optional[int]
    before: Dict[str, Optional[bytes]]  # its directory, as tests/e2e/support.files_of(directories=True)
    after: Dict[str, Optional[bytes]]


def add_runner_argument(parser):
    parser.add_argument("--runner", choices=sorted(RUNNERS), default="dosbox")


def hx_or_skip(what, runner="dosbox"):
    """The folder of HX's files, or a "SKIPPED" line and exit 77; on FreeDOS
    also the floppy and JEMMEX."""
    folder = os.environ.get("HX_DIR") or os.path.join(ROOT, "..", "shared", "dos", "hx")
    missing = [name for name in HX_FILES if not os.path.isfile(os.path.join(folder, name))]
    if missing:
        print("SKIPPED %s: no %s in %s (set HX_DIR=folder of the HX runtime)"
              % (what, ", ".join(missing), os.path.abspath(folder)))
        sys.exit(SKIPPED)
    if runner == "freedos":
        fd.files_or_skip(what, FREEDOS_MEMORY)
    return folder


def _argument(a):
    return b'""' if a == b"" else a


class Platform:
    """Runs steps under HX on one platform. beside: files put in C:\\ next to
    the program (DOS name -> path or bytes); dll=None puts no MSVCRT.DLL
    beside it; path: the PATH set before HX starts; start=False leaves HX
    unstarted. On FreeDOS, disk_d: a disk of the check's own for D:,
    timeout: each boot's, cpu: QEMU's CPU model, memory: the memory setup
    (JEMMEX by default), floppy_b: a write-protected floppy image for B:
    (see freedos_session.Session). In DOSBox, setup: called with C:'s folder
    once it is laid out, before DOSBox starts; it returns the teardown
    (tests/faults/mounts.py)."""

    def __init__(self, runner, hx, exe, dll, beside=None, path=PATH, disk_d=None, timeout=None, cpu=None,
                 memory=FREEDOS_MEMORY, floppy_b=None, setup=None):
        self.runner, self.hx, self.exe, self.dll = runner, hx, exe, dll
        self.disk_d, self.timeout, self.cpu, self.setup = disk_d, timeout, cpu, setup
        self.memory, self.floppy_b = memory, floppy_b
        self.beside = dict(beside or {})
        self.label = RUNNERS[runner]
        self.start = [b"set PATH=" + path] + START[1:]

    def run(self, steps, start=True, boots=1, cycles="max", timeout=280):
        """(one Done per step, what went wrong with the session or None, the
        platform's own words)."""
        if self.runner == "dosbox":
            return self._dosbox(steps, start, cycles, timeout)
        boots = max(1, min(boots, len(steps)))
        shares = [list(range(i, len(steps), boots)) for i in range(boots)]
        with concurrent.futures.ThreadPoolExecutor(boots) as pool:
            outcomes = list(pool.map(lambda share: self._freedos([steps[i] for i in share], start), shares))
        dones = [None] * len(steps)
        problems, said = [], []
        for share, (share_dones, problem, words) in zip(shares, outcomes):
            for index, done in zip(share, share_dones):
                dones[index] = done
            if problem:
                problems.append(problem)
            said.append(words)
        return dones, "; ".join(problems) or None, "\n".join(said)

    def _dosbox(self, steps, start, cycles, timeout):
        with tempfile.TemporaryDirectory(prefix="hx-dosbox-") as work:
            drive = os.path.join(work, "c")
            os.makedirs(os.path.join(drive, "HX"))
            shutil.copyfile(self.exe, os.path.join(drive, "WINDIGST.EXE"))
            if self.dll:
                shutil.copyfile(self.dll, os.path.join(drive, "MSVCRT.DLL"))
            for name in HX_FILES:
                shutil.copyfile(os.path.join(self.hx, name), os.path.join(drive, "HX", name))
            for name, what in self.beside.items():
                put(os.path.join(drive, name), what)
            os.makedirs(os.path.join(drive, "O"))
            commands = [self.start[0]] + [line + b" > NUL" for line in self.start[1:]] if start else []
            befores = []
            for index, step in enumerate(steps):
                directory = os.path.join(drive, "T", "C%03d" % index)
                os.makedirs(directory)
                lay_out(directory, step.files)
                befores.append(files_of(directory, directories=True))
                line = b" ".join([step.program] + [_argument(a) for a in step.args])
                if not step.screen:
                    line += b" > \\O\\C%03d.OUT" % index
                commands += [b"cd \\T\\C%03d" % index, line]
                commands += [c.encode() for c in box.errorlevel_lines("\\O\\C%03d.RC" % index, 0, step.levels - 1)]
                commands.append(b"cd \\")
            teardown = self.setup(drive) if self.setup else None
            try:
                said, problem = box.run(work, drive, commands, timeout=timeout, cycles=cycles), None
            except RuntimeError as error:
                said, problem = "", str(error)
            finally:
                if teardown:
                    teardown()
            dones = []
            for index in range(len(steps)):
                out = os.path.join(drive, "O", "C%03d.OUT" % index)
                rc = os.path.join(drive, "O", "C%03d.RC" % index)
                level = box.read(rc).strip() if os.path.exists(rc) else b""
                dones.append(Done(box.read(out) if os.path.exists(out) else None,
                                  int(level) if level.isdigit() else None, befores[index],
                                  files_of(os.path.join(drive, "T", "C%03d" % index), directories=True)))
            return dones, problem, said

    def _freedos(self, steps, start):
        beside = {"MSVCRT.DLL": self.dll} if self.dll else {}
        beside.update({"HX/" + name: os.path.join(self.hx, name) for name in HX_FILES})
        beside.update(self.beside)
        session = fd.Session(self.exe, "WINDIGST.EXE", self.memory, start=self.start if start else (),
                             beside=beside, disk_d=self.disk_d, timeout=self.timeout, cpu=self.cpu,
                             floppy_b=self.floppy_b)
        runs = [fd.Run(list(s.args), dict(s.files), s.program, s.screen) for s in steps]
        with tempfile.TemporaryDirectory(prefix="hx-freedos-") as work:
            session.work = work
            outcome = session.run(runs)
            dones = []
            for index, (step, result) in enumerate(zip(steps, outcome.results)):
                before = {fd.dos_name(n.rstrip("/")) + ("/" if n.endswith("/") else ""): d
                          for n, d in step.files.items()}
                after = files_of(os.path.join(outcome.drive, "T", "R%03d" % index), directories=True)
                dones.append(Done(result.output, result.errorlevel, before, after))
            started = "; ".join("%s: errorlevel %s, %r" % (c.decode(), s.errorlevel, s.output)
                                for c, s in zip(session.start, outcome.started))
            said = "a boot of %d steps (%s); started: %s\n%s" % (len(steps), outcome.boots, started,
                                                                 outcome.console)
            return dones, outcome.problem, said


def with_session(platform, failed, problem, said):
    """The failures counted with the session's own; what the platform said
    is shown when anything failed."""
    if problem:
        failed += 1
        print("FAIL the session: %s" % problem)
    if failed:
        print("%s said:\n%s" % (platform.label, said))
    return failed
