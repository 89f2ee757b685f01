#!/usr/bin/env python3
"""The information block of our real-mode loader (src/loader/dos), defined
here once: its fields in order and the settings it carries as assembled; and
the buffer sizes of both programs' file paths beside it, the transfer buffer's
among them. The build writes from these tables the loader's NASM include, the
run time's C++ header and the sizes header that the programs, the stand-ins
and the tests include; loader_settings.py and the tests take their offsets
and sizes from here.

    loader_info.py [--small] [--nasm FILE] [--cxx FILE] [--sizes FILE]

--small writes the small sizes of the test build that shrinks every buffer,
so that the edges of a buffer meet short files and every fault row.

Each file is written only when its text changes, so a configure run that
changes nothing rebuilds nothing.
"""
import argparse
import sys
import textwrap
from dataclasses import dataclass
from itertools import accumulate

MAGIC = b"dosdigest loader"


@dataclass(frozen=True)
class Size:
    name: str
    bytes: int
    small: int   # in the build with small sizes
    what: str


# The buffers of the file paths. The small ones keep the proportions of the
# others (the stream buffer as long as the transfer buffer, the block 3.75
# times as long), so each path is still taken, only in more pieces, and a
# test's counts written in these sizes hold for both builds.
SIZES = [
    Size("transfer_buffer", 16 * 1024, 2048,
         "bytes of the transfer buffer in DOS memory (the loader's default; its names and find record "
         "take its first 0x22B bytes)"),
    Size("dos_stream_buffer", 16 * 1024, 2048,
         "bytes of a DOS stream's own buffer: reads this long or longer skip it"),
    Size("dos_read_block", 60 * 1024, 7680,
         "bytes of the DOS block of long reads: a multiple of 512 under DOS's 16-bit count (of 4 KiB "
         "as built, so that each piece after the first starts on a page)"),
    Size("result_file_buffer", 8 * 1024, 64,
         "bytes of a numbered file's stream buffer: as built, a result text reaches the disk in one write"),
]


def sizes(small=False):
    """The sizes by name, as built or small."""
    return {size.name: size.small if small else size.bytes for size in SIZES}


# The settings, as the loader is assembled; loader_settings.py changes them
# in a built program.
DEFAULT_STACK = 1 << 20            # bytes of the program's stack
DEFAULT_TRANSFER = sizes()["transfer_buffer"]  # bytes of the transfer buffer in DOS memory
DEFAULT_HOST = b"HDPMI32.EXE"      # the DPMI host program started when none is active

# Bytes of the run time's first heap region, a DPMI block of its own that the
# start-up takes at once: the loader counts it in the memory the program needs.
HEAP_FIRST_REGION = 256 * 1024


@dataclass(frozen=True)
class Field:
    name: str
    kind: str          # "u16", "u32" or "text" (bytes, zero-filled)
    bytes: int
    what: str
    default: object = 0


def u16(name, what, default=0):
    return Field(name, "u16", 2, what, default)


def u32(name, what, default=0):
    return Field(name, "u32", 4, what, default)


def text(name, room, what, default=b""):
    return Field(name, "text", room, what, default)


BLOCK_SIZE = object()  # the size field's default: the block's own size

FIELDS = [
    text("magic", 16, "\"dosdigest loader\"", MAGIC),
    u32("size", "bytes of this block as the loader knows it", BLOCK_SIZE),
    u32("minimum_stack", "stack below the top of the block (a setting)", DEFAULT_STACK),
    u32("memory_handle", "DPMI handle of the block the image sits in"),
    u32("initial_size", "bytes of that block: image, .bss, stack"),
    u16("transfer_size", "bytes of the transfer buffer kept in DOS memory (a setting)", DEFAULT_TRANSFER),
    u16("transfer_selector", "selector of the transfer buffer"),
    u16("transfer_segment", "real-mode segment of the transfer buffer"),
    u16("psp_selector", "selector of the program's PSP"),
    u16("loader_code_selector", "the loader's own code selector"),
    u16("environment_size", "bytes of the environment up to the program's path"),
    text("base_name", 8, "the program's file name without extension"),
    text("program_name", 16, "the program's file name"),
    text("host_file_name", 16, "the DPMI host program the loader starts, zero-terminated (a setting)",
         DEFAULT_HOST),
    u16("loader_segment", "real-mode segment of this block"),
    u16("break_key", "not 0 once the loader's own handler of interrupt 23h saw the break key"),
]

# Offset and bytes of each field by name; the block's size.
AT = dict(zip([field.name for field in FIELDS], accumulate([0] + [field.bytes for field in FIELDS[:-1]])))
ROOM = {field.name: field.bytes for field in FIELDS}
BYTES = sum(ROOM.values())


def default_of(field, small=False):
    if field.default is BLOCK_SIZE:
        return BYTES
    if field.name == "transfer_size":
        return sizes(small)["transfer_buffer"]
    return field.default


def nasm_text(small=False):
    """The block as the loader assembles it, with a label per field,
    INFO_<FIELD>_BYTES for the room of each and HEAP_FIRST_REGION."""
    lines = ["; The loader's information block, written by tools/dos/loader_info.py from",
             "; its table when the build is configured: change the table, not this file.",
             "info:"]
    width = max(len(field.name) for field in FIELDS) + len("info_: ")
    for field in FIELDS:
        label = ("info_%s:" % field.name).ljust(width)
        value = default_of(field, small)
        if field.kind == "text":
            if value:
                assert all(0x20 <= c < 0x7F and c != ord("'") for c in value) and len(value) <= field.bytes
                lines.append("%sdb      '%s'" % (label, value.decode("ascii")))
                if len(value) < field.bytes:
                    lines.append("%stimes %d db 0" % (" " * width, field.bytes - len(value)))
            else:
                lines.append("%stimes %d db 0" % (label, field.bytes))
        else:
            lines.append("%s%s      %d" % (label, {"u16": "dw", "u32": "dd"}[field.kind], value))
    lines.append("info_end:")
    lines.append("")
    names = ["INFO_%s_BYTES" % field.name.upper() for field in FIELDS]
    width = max(len(name) for name in names) + 1
    for field, name in zip(FIELDS, names):
        lines.append("%sequ     %d" % (name.ljust(width), field.bytes))
    lines.append("%sequ     %d" % ("HEAP_FIRST_REGION".ljust(width), HEAP_FIRST_REGION))
    return "\n".join(lines) + "\n"


def cxx_text():
    """The block as the run time reads it: the struct and, for the assembler
    text of the entry point, LOADER_INFO_<FIELD>_AT and LOADER_INFO_BYTES;
    LOADER_HEAP_FIRST_REGION for the heap."""
    types = {"u16": "std::uint16_t %s;", "u32": "std::uint32_t %s;", "text": "char %s[%d];"}
    lines = ["// The loader's information block, written by tools/dos/loader_info.py from",
             "// its table when the build is configured: change the table, not this file.",
             "#pragma once", "", "#include <cstddef>", "#include <cstdint>", ""]
    for field in FIELDS:
        lines.append("#define LOADER_INFO_%s_AT %d" % (field.name.upper(), AT[field.name]))
    lines += ["#define LOADER_INFO_BYTES %d" % BYTES, "#define LOADER_HEAP_FIRST_REGION %d" % HEAP_FIRST_REGION,
              "", "namespace runtime {", "",
              "#pragma pack(push, 1)", "struct LoaderInfo {"]
    members = [types["text"] % (field.name, field.bytes) if field.kind == "text" else types[field.kind] % field.name
               for field in FIELDS]
    width = max(len(member) for member in members) + 1
    for field, member in zip(FIELDS, members):
        lines.append("    %s// %s" % (member.ljust(width), field.what))
    lines += ["};", "#pragma pack(pop)"]
    for field in FIELDS:
        lines.append("static_assert(offsetof(LoaderInfo, %s) == LOADER_INFO_%s_AT);" % (field.name, field.name.upper()))
    lines += ["static_assert(sizeof(LoaderInfo) == LOADER_INFO_BYTES);", "", "}  // namespace runtime"]
    return "\n".join(lines) + "\n"


def sizes_text(small=False):
    """The sizes as the C++ code of both programs, the stand-ins and the tests
    read them: namespace sizes."""
    lines = ["// The buffer sizes, written by tools/dos/loader_info.py from its table",
             "// when the build is configured: change the table, not this file.",
             "#pragma once", "", "#include <cstdint>", "", "namespace sizes {", "",
             "// The build with small sizes (DIGEST_SMALL_SIZES), for the tests only.",
             "constexpr bool small = %s;" % ("true" if small else "false")]
    for size in SIZES:
        lines += ["// " + line for line in textwrap.wrap(size.what, 90)]
        lines.append("constexpr std::uint32_t %s = %d;" % (size.name, size.small if small else size.bytes))
    lines += ["", "}  // namespace sizes"]
    return "\n".join(lines) + "\n"


def write_if_changed(path, content):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="ascii") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--small", action="store_true", help="the small sizes of the test build")
    parser.add_argument("--nasm", help="the loader's include")
    parser.add_argument("--cxx", help="the run time's header")
    parser.add_argument("--sizes", help="the sizes header")
    args = parser.parse_args()
    if args.nasm:
        write_if_changed(args.nasm, nasm_text(args.small))
    if args.cxx:
        write_if_changed(args.cxx, cxx_text())
    if args.sizes:
        write_if_changed(args.sizes, sizes_text(args.small))
    return 0


if __name__ == "__main__":
    sys.exit(main())
