"""windigest.exe on DOS under the HX extender, started as a user starts it:
HDPMI32 -r, HXLDR32, then WINDIGST with its arguments. The program goes on C:
under the name the packages give it, WINDIGST.EXE, with our MSVCRT.DLL
(src/msvcrt) beside it (HX has none); HX's own files go to C:\\HX on the PATH, taken from
../shared/dos/hx (or HX_DIR=path), never copied into the repository. The
program stays on the current drive, C: (HXLDR32's rule for other drives:
docs/faults.md).

Two platforms run the same steps (--runner):

    dosbox   headless DOSBox (dosbox_session.py), one session
    freedos  FreeDOS in QEMU under JEMMEX (freedos_session.py),
             the steps shared out over boots side by side where they allow it

A check describes its steps (Step: a program with its arguments, the files of
its own directory C:\\T\\nnn, output to a file or left on the screen) and gets
back for each the output, the errorlevel and its directory before and after.
"""
import concurrent.futures
import os
import tempfile

from tests.harness import dos_files
from tests.harness import dosbox_session as box
from tests.harness import freedos_session as fd
from tests.harness.runs import Result, Run
from tests.harness.support import files_of, skip

SKIPPED = box.SKIPPED
HX_FILES = dos_files.HX_FILES
PROGRAM = b"\\WINDIGST.EXE"
RUNNERS = {"dosbox": "DOSBox", "freedos": "FreeDOS in QEMU under JEMMEX"}
FREEDOS_MEMORY = "jemmex"
# DOSBox's batch learns the errorlevel by "if errorlevel" tests: this many
# values, the highest standing for itself and every one above.
DOSBOX_LEVELS = 4
# The user's start of HX: the PATH to it, the DPMI host resident, the PE loader's TSR.
PATH = b"C:\\HX"
START = [b"set PATH=" + PATH, b"HDPMI32 -r", b"HXLDR32"]


def Step(args, files=None, program=PROGRAM, screen=False, levels=DOSBOX_LEVELS):
    """A run under HX (runs.Run): WINDIGST.EXE from the root of C: unless
    another program is typed; files: "SUB/": None is a directory; in DOSBox,
    levels errorlevels told apart (the highest stands for those above)."""
    return Run(list(args), dict(files or {}), program, screen, levels=levels)


# What a step gives back: its output (None: no output file, the step did not
# run or left it on the screen), its errorlevel, its directory before and
# after (folders listed too).
Done = Result


def add_runner_argument(parser):
    parser.add_argument("--runner", choices=sorted(RUNNERS), default="dosbox")


def hx_or_skip(what, runner="dosbox"):
    """The folder of HX's files, or the check ends as skipped (under CI,
    failed); on FreeDOS also the floppy and JEMMEX."""
    folder = dos_files.hx_folder()
    missing = dos_files.hx_missing()
    if missing:
        skip(what, "no %s in %s (set HX_DIR=folder of the HX runtime)"
                     % (", ".join(os.path.basename(m) for m in missing), folder))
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
        self.path = path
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
        beside = {"MSVCRT.DLL": self.dll} if self.dll else {}
        beside.update({"HX/" + name: os.path.join(self.hx, name) for name in HX_FILES})
        beside.update(self.beside)
        session = box.Session(self.exe, "WINDIGST.EXE", start=self.start[1:] if start else (), beside=beside,
                              path=self.path if start else None, timeout=timeout,
                              cycles=cycles, levels=DOSBOX_LEVELS, directories=True, setup=self.setup)
        outcome = session.run(steps)
        return outcome.results, outcome.problem, outcome.console

    def _freedos(self, steps, start):
        beside = {"MSVCRT.DLL": self.dll} if self.dll else {}
        beside.update({"HX/" + name: os.path.join(self.hx, name) for name in HX_FILES})
        beside.update(self.beside)
        session = fd.Session(self.exe, "WINDIGST.EXE", self.memory, start=self.start if start else (),
                             beside=beside, disk_d=self.disk_d, timeout=self.timeout, cpu=self.cpu,
                             floppy_b=self.floppy_b)
        with tempfile.TemporaryDirectory(prefix="hx-freedos-") as work:
            session.work = work
            outcome = session.run(steps)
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
