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
of memory_mib MiB in all), "xms" (the host's memory through an XMS driver:
the sizes measured so), "setup:jemmex" or "setup:himemx" (FreeDOS under that
memory manager, on a machine of memory_mib MiB).
"""
import os
import re
from dataclasses import dataclass, field

from tests.harness import expected as e
from tools.dos import loader_settings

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
    standin_host: bytes      # an MZ program that ends with return code 4 and stays nowhere
    meminfo: bytes           # prints the state of conventional memory
    keepmem: bytes           # KEEPMEM KIB PROGRAM ARGS: runs it with KIB KiB free
    fake_host: bytes         # FAKEDPMI [16|P]: stays, answers as a host whose mode switch fails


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
    boot_alone: bool = False          # a fault would hang the machine: a boot of its own there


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


# The COFF headers behind the loader: the file header (20 bytes; its flags at
# 18), the optional header of an executable (28: its magic, then the sizes of
# .text, .data and .bss, the entry point, the starts of .text and .data), and
# the headers of .text, .data and .bss (40 each: address, size, file position).
FLAGS_AT = 18
AOUT_MAGIC_AT = 20
TSIZE_AT, DSIZE_AT, BSIZE_AT, ENTRY_AT, TEXT_START_AT, DATA_START_AT = (20 + 4 * i for i in range(1, 7))
TEXT_HEADER, DATA_HEADER, BSS_HEADER = (20 + 28 + 40 * i for i in range(3))
NAME_AT, VADDR_AT, SIZE_AT, FILE_AT = 0, 12, 16, 20
COFF_HEADERS = 20 + 28 + 3 * 40


def coff_field(data, at, size=4):
    start = loader_settings.loader_length(data) + at
    return int.from_bytes(data[start:start + size], "little")


def with_coff(**changes):
    """The program with fields of its COFF headers changed: each keyword names
    an offset above (e.g. text_size=TEXT_HEADER + SIZE_AT) by its value, a
    function of the program's own COFF fields (a dict-like reader) giving the
    new value of 4 bytes (2 for FLAGS_AT and AOUT_MAGIC_AT)."""
    def program_with(parts):
        data = bytearray(parts.program)
        base = loader_settings.loader_length(data)
        for at, value in changes.values():
            size = 2 if at in (FLAGS_AT, AOUT_MAGIC_AT) else 4
            new = value(lambda where, size=4: coff_field(parts.program, where, size))
            data[base + at:base + at + size] = (new & ((1 << 8 * size) - 1)).to_bytes(size, "little")
        return bytes(data)
    return program_with


def field_plus(at, delta, size=4):
    """A change of with_coff: the field at at moved by delta."""
    return at, lambda read: read(at, size) + delta


def field_set(at, value):
    return at, lambda read: value


def field_from(at, other, delta=0):
    """The field at at set to the field at other, plus delta."""
    return at, lambda read: read(other) + delta


def with_image_end(end, **settings):
    """The program (with the settings given changed) whose .bss is grown to
    end at address end, in its header and the optional header's copy, so that
    the extended memory it needs is known."""
    def program_with(parts):
        data = bytearray(with_settings(**settings)(parts))
        base = loader_settings.loader_length(data)
        start = coff_field(data, BSS_HEADER + VADDR_AT)
        for at in (BSS_HEADER + SIZE_AT, BSIZE_AT):
            data[base + at:base + at + 4] = (end - start).to_bytes(4, "little")
        return bytes(data)
    return program_with


def data_end_and(delta):
    """The program cut delta bytes after the end of .data in the file."""
    def cut(parts):
        base = loader_settings.loader_length(parts.program)
        end = base + coff_field(parts.program, DATA_HEADER + FILE_AT) + coff_field(parts.program, DATA_HEADER + SIZE_AT)
        return parts.program[:end + delta]
    return cut


def host_cut(length):
    def cut(parts):
        return parts.host[:length]
    return cut


def text_after_headers(parts):
    """The program with the room between its COFF headers and .text taken
    out: .text right at the headers' end, .data as far behind it as before."""
    base = loader_settings.loader_length(parts.program)
    gap = coff_field(parts.program, TEXT_HEADER + FILE_AT) - COFF_HEADERS
    data = bytearray(parts.program[:base + COFF_HEADERS] + parts.program[base + COFF_HEADERS + gap:])
    for at in (TEXT_HEADER + FILE_AT, DATA_HEADER + FILE_AT):
        data[base + at:base + at + 4] = (coff_field(parts.program, at) - gap).to_bytes(4, "little")
    return bytes(data)


# A host program's MZ header: its fields (16 bits; 32 at 3Ch), and behind the
# field at 3Ch a PE-style header (HDPMI32.EXE's "PX"): signature and file
# header (the section count at 6, the optional header's size at 20), the
# optional header, then 40 bytes a section (its size in the file at 16, its
# offset at 20).
MZ_LAST_PAGE, MZ_PAGES, MZ_RELOCATIONS, MZ_HEADER_PARAGRAPHS, MZ_RELOCATION_TABLE = 2, 4, 6, 8, 0x18
MZ_NEW_HEADER = 0x3C
PE_SECTION_COUNT, PE_OPTIONAL_SIZE, PE_FILE_BYTES, PE_SECTION_BYTES = 6, 20, 24, 40
PE_RAW_SIZE, PE_RAW_AT = 16, 20


def word_at(data, at, size=2):
    return int.from_bytes(data[at:at + size], "little")


def pe_section_at(data, index):
    """The offset in data of the header of section index (-1: the last)."""
    pe = word_at(data, MZ_NEW_HEADER, 4)
    count = word_at(data, pe + PE_SECTION_COUNT)
    table = pe + PE_FILE_BYTES + word_at(data, pe + PE_OPTIONAL_SIZE)
    return table + PE_SECTION_BYTES * (index % count)


def patched(source, fields=(), length=None):
    """A file of the Parts (source) with fields set, each (offset, size,
    value) or (function of the file giving the offset, size, value), then
    cut or padded with zeros to length."""
    def made(parts):
        data = bytearray(source(parts))
        for at, size, value in fields:
            at = at(data) if callable(at) else at
            data[at:at + size] = (value(data) if callable(value) else value).to_bytes(size, "little")
        if length is not None:
            data = data[:length] + bytes(max(0, length - len(data)))
        return bytes(data)
    return made


def section_field(index, field):
    return lambda data: pe_section_at(data, index) + field


NOT_A_PROGRAM, CUT_SHORT, THIS_PROGRAM = "is not a DOS program", "is cut short", "is this program"
# Host files that no host must be run from, each in a folder of its own beside
# a copy of the program: (folder, content, what the line says of it). Run,
# each would hang DOS, crash the emulator or start the program again. Last,
# two that are DOS programs to run (None).
HOSTILE_HOSTS = [
    # "MZ" is two bytes: "M" and then another letter is text, a lone "M" too
    # (a byte of the buffer beyond it must not count).
    ("MARY", b"Mary had a little lamb", NOT_A_PROGRAM),
    ("M", b"M", NOT_A_PROGRAM),
    # The fixed part of the header, 28 bytes, cut: no byte beyond the file counts.
    ("MZ4", b"MZ\0\0", CUT_SHORT),
    ("MZ5", b"MZ\0\0\0", CUT_SHORT),
    ("MZ6", b"MZ\0\0\0\0", CUT_SHORT),
    ("MZ27", b"MZ" + bytes(25), CUT_SHORT),
    ("HX27", host_cut(27), CUT_SHORT),
    # Headers that make no sense, in the stand-in (run, it would say
    # "returned 4"): no pages, a last page over 512 bytes, a header shorter
    # than its fixed part or as long as the image, relocations outside it.
    ("PAGES0", patched(standin, [(MZ_PAGES, 2, 0)]), NOT_A_PROGRAM),
    ("LAST513", patched(standin, [(MZ_LAST_PAGE, 2, 513)]), NOT_A_PROGRAM),
    ("HEAD1", patched(standin, [(MZ_HEADER_PARAGRAPHS, 2, 1)]), NOT_A_PROGRAM),
    ("HEAD3", patched(standin, [(MZ_HEADER_PARAGRAPHS, 2, 3)], length=48), NOT_A_PROGRAM),
    ("RELOC2", patched(standin, [(MZ_RELOCATIONS, 2, 2)]), NOT_A_PROGRAM),
    ("RELOCLOW", patched(standin, [(MZ_RELOCATIONS, 2, 1), (MZ_RELOCATION_TABLE, 2, 0x10)]), NOT_A_PROGRAM),
    # A last page of 0 bytes is a whole one: the stand-in so in 600 bytes of
    # two pages, and the host so, cut to 7,600 bytes (its image: 7,680).
    ("WHOLE2", patched(standin, [(MZ_PAGES, 2, 2), (MZ_LAST_PAGE, 2, 0)], length=600), CUT_SHORT),
    ("WHOLEHX", patched(host, [(MZ_LAST_PAGE, 2, 0)], length=7600), CUT_SHORT),
    # The host's MZ image is its first 7,360 bytes; its "PX" header at 7,424
    # names the rest: cut inside that header, inside the section table (the
    # host itself then says "insufficient memory"), inside a section's bytes,
    # one byte short; a section one byte longer than the file; a section's
    # end past 4 GiB; a section table past the end; a "PE" header the same.
    ("CUT7430", host_cut(7430), CUT_SHORT),
    ("CUT7700", host_cut(7700), CUT_SHORT),
    ("CUT7800", host_cut(7800), CUT_SHORT),
    ("CUT10000", host_cut(10000), CUT_SHORT),
    ("CUT17792", host_cut(17792), CUT_SHORT),
    ("CUT30000", host_cut(30000), CUT_SHORT),
    ("CUTLAST", lambda parts: parts.host[:-1], CUT_SHORT),
    ("SECLONG", patched(host, [(section_field(-1, PE_RAW_SIZE), 4,
                                lambda data: len(data) + 1 - word_at(data, pe_section_at(data, -1) + PE_RAW_AT, 4))]),
     CUT_SHORT),
    ("SEC4GIB", patched(host, [(section_field(0, PE_RAW_AT), 4, 0xFFFFFF00)]), CUT_SHORT),
    ("SECCOUNT", patched(host, [(lambda data: word_at(data, MZ_NEW_HEADER, 4) + PE_SECTION_COUNT, 2, 1000)]),
     CUT_SHORT),
    ("PE10000", patched(host, [(lambda data: word_at(data, MZ_NEW_HEADER, 4) + 1, 1, ord("E"))], length=10000),
     CUT_SHORT),
    # This program under the host's name.
    ("SELF", program, THIS_PROGRAM),
    # DOS programs (the stand-in, which says "returned 4") with a "PX" that
    # is no PE-style header: without its two zero bytes, or named by bytes at
    # 3Ch that lie behind a header of 32 bytes. Its section, taken as one,
    # would end far beyond the file.
    ("PXNOT0", lambda parts: standin_and_px(parts, 4, b"PX\1\0"), None),
    ("PXCODE", lambda parts: standin_and_px(parts, 2, b"PX\0\0"), None),
]


def standin_and_px(parts, header_paragraphs, signature):
    """The stand-in's code behind an MZ header of header_paragraphs, then at
    the offset in 3Ch signature, a file header of one section and that
    section's header: all inside the MZ image."""
    code = parts.standin_host[word_at(parts.standin_host, MZ_HEADER_PARAGRAPHS) * 16:]
    body = bytearray(max(header_paragraphs * 16 + len(code), MZ_NEW_HEADER + 4))
    body[header_paragraphs * 16:header_paragraphs * 16 + len(code)] = code
    body[MZ_NEW_HEADER:MZ_NEW_HEADER + 4] = len(body).to_bytes(4, "little")
    pe = bytearray(signature + bytes(PE_FILE_BYTES - 4 + PE_SECTION_BYTES))
    pe[PE_SECTION_COUNT:PE_SECTION_COUNT + 2] = (1).to_bytes(2, "little")
    pe[PE_FILE_BYTES + PE_RAW_SIZE:PE_FILE_BYTES + PE_RAW_SIZE + 4] = (0x7FFFFFFF).to_bytes(4, "little")
    data = body + pe
    data[:MZ_RELOCATION_TABLE + 2] = parts.standin_host[:MZ_RELOCATION_TABLE + 2]
    for at, value in ((MZ_LAST_PAGE, len(data) % 512), (MZ_PAGES, (len(data) + 511) // 512),
                      (MZ_HEADER_PARAGRAPHS, header_paragraphs)):
        data[at:at + 2] = value.to_bytes(2, "little")
    return bytes(data)


def hostile_steps():
    """A start beside each of HOSTILE_HOSTS: the refusal's line, or the one
    for a host run that stayed nowhere (what None)."""
    steps = []
    for folder, _, what in HOSTILE_HOSTS:
        program_path, host_path = "C:\\%s\\%s" % (folder, PROGRAM), "C:\\%s\\HDPMI32.EXE" % folder
        said = host_stayed_nowhere(program_path, host_path) if what is None else \
            host_refused(program_path, host_path, what)
        steps.append(Step(program_path + " ABC.TXT", said, 105))
    return steps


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
    to the end of .bss, the stack of its settings and the heap's first region,
    in KiB, rounded up."""
    return line(TOP, "not enough extended memory (%d KiB needed)" % kib)


def cut_short(path):
    return line(path, "the program's file is cut short")


def not_image(path):
    return line(path, "the program's file holds no valid 32-bit image")


def host_refused(path, host_path, what):
    return line(path, "%s %s" % (host_path, what))


# A loader cut short: its first code (behind the 32-byte MZ header, 52 bytes)
# checks the mark at its end before anything else and prints this line. A
# cut inside that code (the file's first 84 bytes) is beyond help: DOS runs
# what lies in memory beyond. From 84 the code is whole and its line, which
# follows it, cut with the file up to byte 129: garbage in the line, but 110.
LOADER_CUT = b"Load error: the program's file is cut short\r\n"
FIRST_CUT_HELPED, LINE_WHOLE = 84, 129


def loader_cut(name_and_length):
    name, length = name_and_length
    def cut(parts):
        end = loader_settings.loader_length(parts.program)
        return parts.program[:length if length >= 0 else end + length + 1]
    return cut


# Cuts every 64 bytes from the first that can be helped, through the stub's
# line, the information block, the texts and code, up to the mark (the last
# four bytes); -1 is the loader whole without its image, -2 to -5 the mark cut.
# Names as long as DOSDIGST.EXE's, so that the program lands where a full run
# before it did (whose mark must not count for theirs).
CUTS = sorted(set(list(range(FIRST_CUT_HELPED, 3008, 64)) + [LINE_WHOLE - 1, LINE_WHOLE, 143, 144]))
CUT_FILES = [("CUT%05d.EXE" % length, length) for length in CUTS] + \
    [("CUTEND%02d.EXE" % -length, length) for length in (-5, -4, -2, -1)]


def cut_steps():
    steps = [Step(PROGRAM + " ABC.TXT", RUN)]
    for name, length in CUT_FILES:
        if length == -1:
            steps.append(Step(name + " ABC.TXT", cut_short("C:\\" + name), 110))
        else:
            steps.append(Step(name + " ABC.TXT", ANY if 0 <= length < LINE_WHOLE else LOADER_CUT, 110))
    return steps


# Damaged COFF headers, each a file of its own in one row: (name, changes).
# Each alone is a difference that a start would crash on, or that the loader
# refused before; where one change would meet two checks, a second row keeps
# the others in step so that each check has a row of its own.
DAMAGED = [
    # .text's address alone (the optional header and the file keep theirs).
    ("TXTADDR.EXE", [field_plus(TEXT_HEADER + VADDR_AT, -8)]),
    # .text's address and file position together: only the optional header differs.
    ("TXTSTART.EXE", [field_plus(TEXT_HEADER + VADDR_AT, -8), field_plus(TEXT_HEADER + FILE_AT, -8)]),
    ("TXTFILE.EXE", [field_plus(TEXT_HEADER + FILE_AT, 8)]),
    ("DATFILE.EXE", [field_plus(DATA_HEADER + FILE_AT, 16)]),
    ("DATSAME.EXE", [field_from(DATA_HEADER + FILE_AT, TEXT_HEADER + FILE_AT)]),
    # .text in the file over the headers, .data kept as far behind it.
    ("TXTHEAD.EXE", [field_set(TEXT_HEADER + FILE_AT, 0x10), field_from(DATA_HEADER + FILE_AT, TEXT_HEADER + SIZE_AT, 0x10)]),
    # ... and its last byte only (image-text-after-headers has .text at the headers' end).
    ("TXTEDGE.EXE", [field_set(TEXT_HEADER + FILE_AT, COFF_HEADERS - 1),
                     field_from(DATA_HEADER + FILE_AT, TEXT_HEADER + SIZE_AT, COFF_HEADERS - 1)]),
    ("TXTSIZE.EXE", [field_set(TEXT_HEADER + SIZE_AT, 0x100)]),
    ("DATSIZE.EXE", [field_set(DATA_HEADER + SIZE_AT, 0)]),
    ("BSSSIZE.EXE", [field_plus(BSS_HEADER + SIZE_AT, 0x1000)]),
    # The optional header's copies alone.
    ("OPTTSIZE.EXE", [field_set(TSIZE_AT, 0x100)]),
    ("OPTDSIZE.EXE", [field_set(DSIZE_AT, 0)]),
    ("OPTBSIZE.EXE", [field_plus(BSIZE_AT, -4)]),
    ("OPTTEXT.EXE", [field_plus(TEXT_START_AT, 8)]),
    ("OPTDATA.EXE", [field_plus(DATA_START_AT, -0x200)]),
    # The checks that were there: the executable flag, the a.out magic, a
    # section's name, the image below 1 GiB (.bss to end there exactly),
    # the entry just past .text's end.
    ("NOTEXEC.EXE", [field_plus(FLAGS_AT, -2, 2)]),
    ("AOUTMAG.EXE", [field_set(AOUT_MAGIC_AT, 0x10C)]),
    ("SECNAME.EXE", [field_set(DATA_HEADER + NAME_AT, int.from_bytes(b".dat", "little") ^ 0x20000000)]),
    ("ONEGIB.EXE", [(BSS_HEADER + SIZE_AT, lambda read: 0x40000000 - read(BSS_HEADER + VADDR_AT)),
                    (BSIZE_AT, lambda read: 0x40000000 - read(BSS_HEADER + VADDR_AT))]),
    ("ENTRYEND.EXE", [(ENTRY_AT, lambda read: read(TEXT_HEADER + VADDR_AT) + read(TEXT_HEADER + SIZE_AT))]),
    # The entry anywhere but the first byte of .text, where the image has it:
    # at its last byte (which crashed), a little way in, and one byte before.
    ("ENTRYLST.EXE", [(ENTRY_AT, lambda read: read(TEXT_HEADER + VADDR_AT) + read(TEXT_HEADER + SIZE_AT) - 1)]),
    ("ENTRYIN.EXE", [field_plus(ENTRY_AT, 0x10)]),
    ("ENTRYLOW.EXE", [field_plus(ENTRY_AT, -1)]),
]


def damaged(changes):
    return with_coff(**{"c%d" % i: change for i, change in enumerate(changes)})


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
    # 2 MiB: the host starts, but the image, .bss, the program's stack of
    # 1 MiB and the heap's first region of 256 KiB do not fit. The image ends
    # at 384.5 KiB (its .bss grown to there): 1664.5 KiB, 1665 rounded up.
    Row("too-little-extended-memory", files({PROGRAM: with_image_end(0x60200), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", extended_memory_needed(1665), 108)),
        needs=frozenset({"memory-size"}), memory_mib=2),
    # 2 MiB with a stack of 256 KiB: the image, .bss and stack fit, but the
    # heap's first region of 256 KiB does not fit beside them, which the
    # start-up takes at once ("No memory to gather arguments", code 1). The
    # image ends at 0x496E0: 805.7 KiB, 806 rounded up. Measured with XMS
    # (DOSBox's default): there 192 KiB of stack start, 224 KiB get 108.
    Row("no-room-for-the-first-heap-region",
        files({PROGRAM: with_image_end(0x496E0, stack=256 * 1024), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", extended_memory_needed(806), 108)),
        needs=frozenset({"memory-size", "xms"}), memory_mib=2),
    # Machines of a few MiB under JEMMEX and HIMEMX (FreeDOS): the image to
    # 0x496E0, 1 MiB of stack and the heap's 256 KiB, 1,574 KiB rounded up,
    # do not fit in 2 MiB, nor in 3 under JEMMEX, where the block alone fits
    # (the program used to stop with "No memory to gather arguments"). 4 MiB under
    # JEMMEX has no row: the host itself faults in ring 0 inside the call
    # that allocates the block.
    ] + [
    Row("machine-of-%d-mib-%s" % (mib, setup), files({PROGRAM: with_image_end(0x496E0), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN if runs else extended_memory_needed(1574), 0 if runs else 108)),
        needs=frozenset({"memory-size", "setup:" + setup}), memory_mib=mib)
    for setup, mib, runs in [("jemmex", 2, False), ("jemmex", 3, False), ("jemmex", 6, True), ("jemmex", 16, True),
                             ("himemx", 2, False), ("himemx", 3, True), ("himemx", 4, True), ("himemx", 6, True),
                             ("himemx", 16, True)]
    ] + [
    # An active host (our stand-in) whose switch to protected mode fails.
    Row("host-refuses-the-switch", files({"FAKEDPMI.COM": fake_host, "HDPMI32.EXE": host}),
        [Step("FAKEDPMI", b"", 0),
         Step(PROGRAM + " ABC.TXT", line(TOP, "the DPMI host did not switch to 32-bit mode"), 106)]),
    # A host whose private data does not fit in DOS memory: never entered.
    Row("host-private-data-does-not-fit", files({"FAKEDPMI.COM": fake_host}),
        [Step("FAKEDPMI P", b"", 0),
         Step(TOP + " ABC.TXT", line(TOP, "too little conventional memory to load; free some"), 103)]),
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
    # 24 MiB of stack on a machine of 16 MiB, the image ending at 384.5 KiB,
    # the heap's first 256 KiB: 25,216.5 KiB, 25,217 rounded up.
    Row("stack-beyond-extended-memory",
        files({PROGRAM: with_image_end(0x60200, stack=24 << 20), "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", extended_memory_needed(25217), 108)],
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
    # The loader cut anywhere from its first code to its end, after a full run.
    Row("loader-cut-short", files(dict([("HDPMI32.EXE", host)] + [(name, loader_cut((name, length)))
                                                                   for name, length in CUT_FILES])),
        with_memory(*cut_steps())),
    Row("damaged-section-headers",
        files(dict([("HDPMI32.EXE", host)] + [(name, damaged(changes)) for name, changes in DAMAGED])),
        with_memory(*[Step(name + " ABC.TXT", not_image("C:\\" + name), 110) for name, _ in DAMAGED])),
    # The file may end where .data ends; 256 bytes short of that it is cut
    # (counted from the COFF header, behind the loader), with no host to find.
    Row("image-ends-with-data", files({PROGRAM: data_end_and(0), "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", RUN)]),
    Row("image-cut-inside-data", {PROGRAM: data_end_and(-256), "ABC.TXT": ABC},
        [Step(PROGRAM + " ABC.TXT", cut_short(TOP), 110)]),
    # Host files that are no host: run, they would hang DOS or the emulator.
    Row("host-file-of-text", files({"HDPMI32.EXE": b"not a program\r\n"}),
        with_memory(Step(PROGRAM + " ABC.TXT", host_refused(TOP, "C:\\HDPMI32.EXE", "is not a DOS program"), 105))),
    Row("host-file-empty", files({"H1\\HDPMI32.EXE": b""}),
        [Step(PROGRAM + " ABC.TXT", host_refused(TOP, "C:\\H1\\HDPMI32.EXE", "is not a DOS program"), 105)],
        path="C:\\H1"),
    Row("host-file-cut-short", files({"HDPMI32.EXE": host_cut(4000)}),
        with_memory(Step(PROGRAM + " ABC.TXT", host_refused(TOP, "C:\\HDPMI32.EXE", "is cut short"), 105))),
    # Host files that make no host: damaged, cut, or this program (see HOSTILE_HOSTS).
    Row("hostile-host-files",
        files(dict(sum([[(folder + "\\" + PROGRAM, program), (folder + "\\HDPMI32.EXE", content)]
                        for folder, content, _ in HOSTILE_HOSTS], []))),
        with_memory(*hostile_steps()), boot_alone=True),
    # The program renamed to the host's name, and started so.
    Row("program-named-as-host", {"HDPMI32.EXE": program, "ABC.TXT": ABC},
        [Step("C:\\HDPMI32.EXE ABC.TXT", host_refused("C:\\HDPMI32.EXE", "C:\\HDPMI32.EXE", THIS_PROGRAM), 105)]),
    # A host whose last page is given as 0 (whole) and the file holds it, and
    # the program with .text right behind its headers: both run.
    Row("host-last-page-whole", files({"HDPMI32.EXE": patched(host, [(MZ_LAST_PAGE, 2, 0)])}),
        [Step(PROGRAM + " ABC.TXT", RUN)]),
    Row("image-text-after-headers", files({PROGRAM: text_after_headers, "HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", RUN)]),
    Row("host-file-mz-alone", files({"H1\\HDPMI32.EXE": b"MZ"}),
        [Step(PROGRAM + " ABC.TXT", host_refused(TOP, "C:\\H1\\HDPMI32.EXE", "is cut short"), 105)],
        path="C:\\H1\\"),
    # A PATH entry with its backslash: the host's path is not doubled.
    Row("standin-host-after-backslash", files({"H1\\HDPMI32.EXE": standin}),
        [Step(PROGRAM + " ABC.TXT", host_stayed_nowhere(TOP, "C:\\H1\\HDPMI32.EXE"), 105)],
        path="C:\\H1\\"),
    Row("dos-3-30", files({"HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", RUN, dos_version=(3, 30))], needs=frozenset({"dos-version"})),
    # Transfer buffers whose paragraphs round up: 1,025 bytes take 65
    # paragraphs, and 65,521 to 65,535 bytes carry past 16 bits on the way.
    Row("transfer-buffer-of-1025", files({PROGRAM: with_settings(transfer=1025), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN))),
    Row("transfer-buffer-of-65535", files({PROGRAM: with_settings(transfer=65535), "HDPMI32.EXE": host}),
        with_memory(Step(PROGRAM + " ABC.TXT", RUN))),
    # Stacks near 4 GiB: 4 GiB less 4,095 bytes passes 4 GiB rounded up to a
    # page, 4 GiB less 4 KiB with the image. The figure passes 4 GiB and must
    # not wrap: the image to 0x496E0 (549.7 KiB with the heap's 256 KiB) and
    # 4,194,300 KiB of stack, 4,194,849.7 KiB: 4,194,850 rounded up.
    Row("stack-near-4-gib", files({PROGRAM: with_image_end(0x496E0, stack=0xFFFFF001), "HDPMI32.EXE": host,
                                   "D\\" + PROGRAM: with_image_end(0x496E0, stack=0xFFFFF000),
                                   "D\\HDPMI32.EXE": host}),
        [Step(PROGRAM + " ABC.TXT", extended_memory_needed(4194850), 108),
         Step("D\\" + PROGRAM + " ABC.TXT", line("C:\\D\\" + PROGRAM, "not enough extended memory (4194850 KiB needed)"), 108)]),
]
