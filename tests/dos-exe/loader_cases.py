"""The loader's rows: how dosdigest.exe starts, with and without a DPMI host,
and every failure line with its return code. Written for any DOS runner (the
DOSBox one is loader_dosbox.py): a row is the files of drive C:, the PATH,
and steps, each a command typed at the prompt with the exact bytes it must
print on standard output and its return code.

The program is always DOSDIGST.EXE, the 8.3 name the packages give it.

A file's content is bytes or a function of the Parts (the program, the host
and our helper programs), so that a runner puts in what it has. A step's
output is bytes, a function of the Parts giving them, ANY (something, not
checked: a program not ours), or SameAs(i) (exactly what step i printed:
conventional memory must come back).
Its return code is a number, None (not checked) or HOST_MODE (the DPMI
host's own code when started plainly: its mode, which the runner's memory
setup fixes). needs names what a runner must be able to do for the row:
"dos-version" (make DOS report an older version), "memory-size" (a machine
of memory_mib MiB in all).
"""
import os
import re
import sys
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "dos"))
import expected as e  # noqa: E402
import loader_settings  # noqa: E402

ANY = object()
HOST_MODE = object()
PROGRAM = "DOSDIGST.EXE"
ABC = b"abc"


@dataclass(frozen=True)
class SameAs:
    step: int


@dataclass
class Parts:
    program: bytes
    host: bytes
    standin_host: bytes      # a .COM that ends with return code 4 and stays nowhere
    meminfo: bytes           # prints the state of conventional memory
    keepmem: bytes           # KEEPMEM KIB PROGRAM ARGS: runs it with KIB KiB free
    fake_host: bytes         # FAKEDPMI [16]: stays, answers as a host whose mode switch fails


@dataclass
class Step:
    command: str
    output: object
    errorlevel: object = 0
    cwd: str = ""                     # a directory of C:, for this step only
    dos_version: tuple = ()           # (major, minor) that DOS reports during the step


@dataclass
class Row:
    name: str
    files: dict
    steps: list
    path: str = ""
    needs: frozenset = field(default_factory=frozenset)
    memory_mib: int = 0


def meminfo_host(row, index):
    """1 when a host should be active at MEMINFO step index: after a resident start."""
    return int(any(step.command.endswith(" -r") for step in row.steps[:index]))


def step_problems(row, parts, printed, levels, host_mode, moved=lambda text: text):
    """What is wrong with a row's run, given each step's standard output and
    return code as the runner found them (None: the step did not get there),
    and the host's own return code in the runner's memory setup. moved maps
    an expected output to where the runner put the row's C:\\ (the paths in it)."""
    problems = []
    for index, (step, got, level) in enumerate(zip(row.steps, printed, levels)):
        want = step.output
        if isinstance(want, SameAs):
            want = printed[want.step]
        elif callable(want):
            want = moved(want(parts))
        elif isinstance(want, bytes):
            want = moved(want)
        if got is None:
            problems.append("step %d (%s): did not run" % (index, step.command))
        elif want is ANY:
            if step.command.startswith("MEMINFO") and not re.match(
                    rb"largest \d{5} free \d{5} blocks \d{5} dpmi %d\r\n$" % meminfo_host(row, index), got):
                problems.append("step %d (%s): printed %r" % (index, step.command, got))
        elif got != want:
            problems.append("step %d (%s): printed %r, expected %r" % (index, step.command, got, want))
        want_level = host_mode if step.errorlevel is HOST_MODE else step.errorlevel
        if want_level is not None and level != want_level:
            problems.append("step %d (%s): return code %s, expected %s" % (index, step.command, level, want_level))
    return problems


def read_parts(exe, host, helpers):
    """The Parts from files: the program, the host (None: none given) and the
    folder of our helpers (MEMINFO.COM, KEEPMEM.COM, STANDIN.COM, FAKEDPMI.COM)."""
    def read(*path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()
    return Parts(program=read(exe), host=read(host) if host else b"",
                 standin_host=read(helpers, "STANDIN.COM"), meminfo=read(helpers, "MEMINFO.COM"),
                 keepmem=read(helpers, "KEEPMEM.COM"), fake_host=read(helpers, "FAKEDPMI.COM"))


def program(parts):
    return parts.program


def host(parts):
    return parts.host


def standin(parts):
    return parts.standin_host


def meminfo(parts):
    return parts.meminfo


def keepmem(parts):
    return parts.keepmem


def loader_and(length):
    """The loader and the first bytes of the image behind it."""
    def cut(parts):
        return parts.program[:loader_settings.loader_length(parts.program) + length]
    return cut


def fake_host(parts):
    return parts.fake_host


def cut_half(parts):
    return parts.program[:len(parts.program) // 2]


def with_settings(stack=None, transfer=None, host_name=None):
    """The program with the loader settings given changed (the others as the
    program has them), written by the tool that changes them."""
    def program_with(parts):
        now = loader_settings.read_settings(parts.program)
        given = {"stack": stack, "transfer": transfer, "host": host_name}
        kept = {key: now[key] if value is None else value for key, value in given.items()}
        return loader_settings.write_settings(parts.program, kept["stack"], kept["transfer"], kept["host"])
    return program_with


# The header of .bss, the third section, behind the COFF file header (20
# bytes) and the optional header of an executable (28); its address and size.
BSS_HEADER = 20 + 28 + 2 * 40
VADDR_AT, SIZE_AT = 12, 16


def with_image_end(end, **settings):
    """The program (with the settings given changed) whose .bss is grown to
    end at address end, so that the extended memory it needs is known."""
    def program_with(parts):
        data = bytearray(with_settings(**settings)(parts))
        at = loader_settings.loader_length(data) + BSS_HEADER
        start = int.from_bytes(data[at + VADDR_AT:at + VADDR_AT + 4], "little")
        data[at + SIZE_AT:at + SIZE_AT + 4] = (end - start).to_bytes(4, "little")
        return bytes(data)
    return program_with


def not_an_image(parts):
    """The COFF magic behind the loader broken (the loader is a whole number of pages)."""
    data = bytearray(parts.program)
    data[loader_settings.loader_length(data)] ^= 0xFF
    return bytes(data)


RUN = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)


def line(path, reason):
    return path.encode() + b": " + reason.encode() + e.CRLF


def no_host(path, host_name="HDPMI32.EXE"):
    return line(path, "no DPMI host (%s beside it or on PATH)" % host_name)


def host_stayed_nowhere(path, host_path, code=4):
    return line(path, "%s returned %d, no host" % (host_path, code))


def extended_memory_needed(kib):
    """The loader's line for too little extended memory: kib is the image up
    to the end of .bss and the stack of its settings, in KiB, rounded up."""
    return line(TOP, "not enough extended memory (%d KiB needed)" % kib)


def cut_short(path):
    return line(path, "the program's file is cut short")


TOP = "C:\\" + PROGRAM
IN_DD = "C:\\DD\\" + PROGRAM
BASE_FILES = {PROGRAM: program, "ABC.TXT": ABC, "MEMINFO.COM": meminfo}
MEM = Step("MEMINFO", ANY)


def files(more):
    """The program, ABC.TXT and MEMINFO.COM in C:\\, and more (a name with a
    backslash in it makes its directories; a later name replaces an earlier)."""
    found = dict(BASE_FILES)
    found.update(more)
    return found


def with_memory(*steps, at=0):
    """The steps between two readings of conventional memory, which must agree;
    at: the index in the row of the first reading."""
    return [MEM] + list(steps) + [Step("MEMINFO", SameAs(at))]


ROWS = [
    # MEMINFO's line ends with whether a host is active: a resident host stays,
    # one that the loader started is gone when the program has ended.
    Row("host-resident", files({"HDPMI32.EXE": host}),
        [Step("HDPMI32.EXE -r", ANY, None)]
        + with_memory(Step(PROGRAM + " ABC.TXT", RUN), Step(PROGRAM + " ABC.TXT", RUN), at=1)
        + [Step("HDPMI32.EXE -u", ANY, None)]),
    # The host started plainly goes resident until the next program of ours ends.
    Row("host-started-plainly", files({"HDPMI32.EXE": host}),
        with_memory(Step("HDPMI32.EXE", b"", HOST_MODE), Step(PROGRAM + " ABC.TXT", RUN))),
    Row("host-beside-absolute-start",
        {"DD\\" + PROGRAM: program, "DD\\HDPMI32.EXE": host, "ABC.TXT": ABC, "MEMINFO.COM": meminfo},
        with_memory(Step(IN_DD + " ABC.TXT", RUN)), path="C:\\NOHOST"),
    Row("host-beside-relative-start",
        {"DD\\" + PROGRAM: program, "DD\\HDPMI32.EXE": host, "SUB\\ABC.TXT": ABC, "MEMINFO.COM": meminfo},
        with_memory(Step("..\\DD\\" + PROGRAM + " ABC.TXT", RUN, cwd="SUB"))),
    Row("host-beside-start-through-path",
        {"DD\\" + PROGRAM: program, "DD\\HDPMI32.EXE": host, "ABC.TXT": ABC, "MEMINFO.COM": meminfo},
        with_memory(Step("DOSDIGST ABC.TXT", RUN)), path="C:\\MISSING;C:\\DD"),
    # PATH with a missing directory, empty entries, one with a directory of the
    # host's name, the host behind a trailing backslash, a stand-in after it.
    Row("host-on-path-trailing-backslash",
        files({"H1\\HDPMI32.EXE\\KEEP": b"", "H2\\HDPMI32.EXE": host, "H3\\HDPMI32.EXE": standin}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN)), path=";C:\\MISSING;;C:\\H1;C:\\H2\\;C:\\H3"),
    Row("host-on-path-last-entry",
        files({"H1\\EMPTY.TXT": b"", "H3\\HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN)), path="C:\\MISSING\\;C:\\H1;;C:\\H3;"),
    # Empty entries name no directory: not the current one, where a stand-in waits.
    Row("empty-path-entries-name-nothing",
        {"DD\\" + PROGRAM: program, "ABC.TXT": ABC, "HDPMI32.EXE": standin, "H2\\HDPMI32.EXE": host},
        [Step("DD\\" + PROGRAM + " ABC.TXT", RUN)], path=";;C:\\H2"),
    # "C:" is the current directory of C:, not its root (where a stand-in waits).
    Row("drive-alone-on-path",
        {"DD\\" + PROGRAM: program, "SUB\\ABC.TXT": ABC, "HDPMI32.EXE": standin, "SUB\\HDPMI32.EXE": host},
        [Step("..\\DD\\" + PROGRAM + " ABC.TXT", RUN, cwd="SUB")], path="C:"),
    # More starts than DOS has FILES= entries (20 on the FreeDOS floppy): a
    # start that left a file open for good would fail before the end. By full
    # path: FreeCOM on the floppy reads a freed block of its heap for a name
    # without a drive and refused the ninth relative start of this row
    # (tests/freedos/freecom_fault.py shows it with a program of 16 bits).
    Row("twenty-starts-without-resident-host", files({"HDPMI32.EXE": host}),
        with_memory(*[Step(TOP + " ABC.TXT", RUN) for _ in range(20)])),
    Row("no-host-anywhere", files({"H1\\EMPTY.TXT": b""}),
        with_memory(Step(PROGRAM + " ABC.TXT OUT.TXT", no_host(TOP), 104)), path=";C:\\MISSING;C:\\H1\\;;"),
    Row("no-host-start-through-path", {"DD\\" + PROGRAM: program, "ABC.TXT": ABC},
        [Step("DOSDIGST ABC.TXT", no_host(IN_DD), 104)], path="C:\\DD"),
    # The first host program found is run, whatever it returns, and is the only one.
    Row("standin-host-beside", files({"HDPMI32.EXE": standin, "H1\\HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", host_stayed_nowhere(TOP, "C:\\HDPMI32.EXE"), 105)),
        path="C:\\H1"),
    Row("standin-host-first-on-path", files({"H1\\HDPMI32.EXE": standin, "H2\\HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", host_stayed_nowhere(TOP, "C:\\H1\\HDPMI32.EXE"), 105)],
        path="C:\\H1;C:\\H2"),
    Row("dos-older-than-3", files({"HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", b"Load error: this program needs DOS 3.0 or later\r\n", 102,
              dos_version=(2, 11))],
        needs=frozenset({"dos-version"})),
    Row("too-little-conventional-memory", files({"HDPMI32.EXE": host, "KEEPMEM.COM": keepmem}),
        with_memory(Step("KEEPMEM 12 %s ABC.TXT" % TOP,
                         line(TOP, "too little conventional memory to load; free some"), 103))),
    Row("too-little-memory-for-the-host", files({"HDPMI32.EXE": host, "KEEPMEM.COM": keepmem}),
        [Step("KEEPMEM 28 %s ABC.TXT" % TOP,
              line(TOP, "no DOS memory for C:\\HDPMI32.EXE"), 103)]),
    # A machine of 1 MiB: the host itself finds too little memory and ends with 4.
    Row("host-without-memory", files({"HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", b"HDPMI32: insufficient memory\r\n"
              + host_stayed_nowhere(TOP, "C:\\HDPMI32.EXE"), 105)],
        needs=frozenset({"memory-size"}), memory_mib=1),
    # 2 MiB: the host starts, but the image, .bss and the program's stack of
    # 1 MiB do not fit. The image ends at 384.5 KiB (its .bss grown to there):
    # 1408.5 KiB, 1409 rounded up.
    Row("too-little-extended-memory", files({PROGRAM: with_image_end(0x60200), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", extended_memory_needed(1409), 108)),
        needs=frozenset({"memory-size"}), memory_mib=2),
    # An active host (our stand-in) whose switch to protected mode fails.
    Row("host-refuses-the-switch", files({"FAKEDPMI.COM": fake_host, "HDPMI32.EXE": host}),
        [Step("FAKEDPMI", b"", 0),
         Step(PROGRAM + " ABC.TXT", line(TOP, "the DPMI host did not switch to 32-bit mode"), 106)]),
    # A host for 16-bit programs only counts as none. By full path: last in
    # its FreeDOS boot, a relative start here meets FreeCOM's own fault (see
    # twenty-starts-without-resident-host).
    Row("host-for-16-bit-programs-only", files({"FAKEDPMI.COM": fake_host}),
        [Step("FAKEDPMI 16", b"", 0), Step(TOP + " ABC.TXT", no_host(TOP), 104)]),
    # The loader follows its settings: the transfer buffer it reads through, the
    # host's name it looks for, the stack it takes memory for.
    Row("small-transfer-buffer", files({PROGRAM: with_settings(transfer=1024), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN))),
    # Pieces of 1,023 bytes: the loader's copy of each ends with 3 single bytes
    # (the sections themselves are whole doublewords).
    Row("transfer-buffer-of-odd-size", files({PROGRAM: with_settings(transfer=1023), "HDPMI32.EXE": host}),
        [Step(TOP + " ABC.TXT", RUN)]),
    Row("other-host-name", files({PROGRAM: with_settings(host_name="DPMIHOST.EXE"), "HDPMI32.EXE": standin,
                                  "H1\\DPMIHOST.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", RUN)], path="C:\\H1"),
    Row("other-host-name-nowhere", files({PROGRAM: with_settings(host_name="DPMIHOST.EXE"), "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", no_host(TOP, "DPMIHOST.EXE"), 104)]),
    # 24 MiB of stack on a machine of 16 MiB, the image ending at 384.5 KiB:
    # 24,960.5 KiB, 24,961 rounded up.
    Row("stack-beyond-extended-memory",
        files({PROGRAM: with_image_end(0x60200, stack=24 << 20), "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", extended_memory_needed(24961), 108)],
        needs=frozenset({"memory-size"}), memory_mib=16),
    Row("image-cut-short", files({"DOSDIGST.EXE": cut_half, "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", cut_short(TOP), 110))),
    # The image is checked before any host is looked for.
    Row("image-cut-short-without-host", {PROGRAM: cut_half, "ABC.TXT": ABC},
        [Step(PROGRAM + " ABC.TXT", cut_short(TOP), 110)]),
    Row("loader-without-image", files({"DOSDIGST.EXE": loader_and(100), "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", cut_short(TOP), 110)]),
    Row("not-the-image", files({"DOSDIGST.EXE": not_an_image, "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", line(TOP, "the program's file holds no valid 32-bit image"), 110)]),
]
