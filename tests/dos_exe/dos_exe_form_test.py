#!/usr/bin/env python3
"""The form of dosdigest.exe, read from its bytes: the loader's MZ header, the
COFF header of an i386 executable behind it, the three sections that the
loader loads, the entry point, the loader's settings, and no symbol left
undefined.

    dos_exe_form_test.py --exe dosdigest.exe --nm i586-pc-msdosdjgpp-nm --coff dosdigest.coff

The symbols come from the plain COFF image that the build keeps beside the
program (nm reads no loader in front of it); it must be the program's image.
"""
import argparse
import struct
import subprocess
import sys

from tools.dos import loader_settings

from tests.harness.support import report

I386_MAGIC = 0x014C
AOUT_MAGIC = 0x010B          # the optional header of an executable image
F_RELFLG, F_EXEC, F_AR32WR = 0x1, 0x2, 0x100
STYP_TEXT, STYP_DATA, STYP_BSS = 0x20, 0x40, 0x80
LOAD_ADDRESS = 0x1000        # where the image starts in the program's memory
READ_BUFFER = 262144         # the driver's read buffer lives in .bss


def coff_parts(image):
    """The COFF file header, optional header and section headers after the loader."""
    start = loader_settings.loader_length(image)
    magic, sections, _, _, _, optional_size, flags = struct.unpack_from("<HHIIIHH", image, start)
    optional = struct.unpack_from("<HHIIIIII", image, start + 20)
    headers = []
    at = start + 20 + optional_size
    for _ in range(sections):
        name, paddr, vaddr, size, scnptr, _, _, _, _, sflags = struct.unpack_from("<8sIIIIIIHHI", image, at)
        headers.append({"name": name.rstrip(b"\0").decode(), "vaddr": vaddr, "size": size, "scnptr": scnptr,
                        "flags": sflags, "paddr": paddr})
        at += 40
    return start, {"magic": magic, "sections": sections, "optional_size": optional_size, "flags": flags}, \
        optional, headers


def check_form(image, nm_symbols):
    """A list of problems with the image; empty when its form is right."""
    problems = []
    def expect(what, good):
        if not good:
            problems.append(what)

    expect("MZ signature", image[:2] == b"MZ")
    header_paragraphs, = struct.unpack_from("<H", image, 8)
    expect("MZ header inside the loader", header_paragraphs * 16 < loader_settings.loader_length(image))
    start, header, optional, sections = coff_parts(image)
    expect("COFF header at a 512-byte boundary behind the loader", start % 512 == 0)
    expect("i386 COFF magic", header["magic"] == I386_MAGIC)
    expect("28-byte optional header", header["optional_size"] == 28)
    expect("executable, relocations stripped, 32-bit little-endian",
           header["flags"] & (F_EXEC | F_RELFLG | F_AR32WR) == F_EXEC | F_RELFLG | F_AR32WR)
    magic, _, text_size, data_size, bss_size, entry, text_start, data_start = optional
    expect("optional header of an executable (0x10B)", magic == AOUT_MAGIC)
    names = [s["name"] for s in sections]
    expect("sections .text, .data, .bss in that order (got %s)" % names, names == [".text", ".data", ".bss"])
    if names == [".text", ".data", ".bss"]:
        text, data, bss = sections
        expect("section kinds", (text["flags"], data["flags"], bss["flags"]) == (STYP_TEXT, STYP_DATA, STYP_BSS))
        expect(".text starts just behind the headers at 0x1000",
               text["vaddr"] == LOAD_ADDRESS + 20 + 28 + 3 * 40)
        expect(".data follows .text, .bss follows .data",
               text["vaddr"] + text["size"] <= data["vaddr"] and data["vaddr"] + data["size"] == bss["vaddr"])
        expect("sizes in the optional header match the sections",
               (text_size, data_size, bss_size) == (text["size"], data["size"], bss["size"]))
        expect("section starts in the optional header", (text_start, data_start) == (text["vaddr"], data["vaddr"]))
        expect(".bss holds the read buffer", bss["size"] >= READ_BUFFER)
        expect(".bss has no bytes in the file", bss["scnptr"] == 0)
        for s in (text, data):
            expect("%s lies inside the file" % s["name"], start + s["scnptr"] + s["size"] <= len(image))
        expect("entry point inside .text", text["vaddr"] <= entry < text["vaddr"] + text["size"])
        expect("entry point is the run time's start", nm_symbols.get("start") == entry)

    settings = loader_settings.read_settings(image)
    expect("loader information block (%s)" % settings["magic"], settings["magic"] == "dosdigest loader")
    expect("stack of at least 1 MiB (%d)" % settings["stack"], settings["stack"] >= 1 << 20)
    expect("transfer buffer as the sizes table has it (%d)" % settings["transfer"],
           settings["transfer"] == loader_settings.loader_info.DEFAULT_TRANSFER)
    expect("DPMI host HDPMI32.EXE (%s)" % settings["host"], settings["host"] == "HDPMI32.EXE")
    expect("the loader's message for a missing host", b" beside it or on PATH)\0" in image[:start])
    return problems


def symbols(nm, exe):
    listing = subprocess.run([nm, exe], stdout=subprocess.PIPE, check=True).stdout.decode()
    found, undefined = {}, []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.append(parts[1])
        elif len(parts) == 3:
            found[parts[2]] = int(parts[0], 16)
    return found, undefined


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--coff", required=True)
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        image = f.read()
    with open(args.coff, "rb") as f:
        plain = f.read()
    found, undefined = symbols(args.nm, args.coff)
    problems = check_form(image, found)
    if image[loader_settings.loader_length(image):] != plain:
        problems.append("the image behind the loader is not %s" % args.coff)
    if undefined:
        problems.append("undefined symbols: %s" % " ".join(undefined))
    # The checks must see a broken image as broken: a few faults put in on purpose.
    start = loader_settings.loader_length(image)
    broken = {
        "not i386": image[:start] + struct.pack("<H", 0x0166) + image[start + 2:],
        "entry outside .text": image[:start + 20 + 16] + struct.pack("<I", 0x10) + image[start + 20 + 20:],
        "small stack": loader_settings.write_settings(image, 512 * 1024, 16384, "HDPMI32.EXE"),
        "other host": loader_settings.write_settings(image, 1 << 20, 16384, "CWSDPMI.EXE"),
    }
    for what, variant in broken.items():
        if not check_form(variant, found):
            problems.append("a broken image (%s) passed the checks" % what)
    return report("form of %s" % args.exe, problems)


if __name__ == "__main__":
    sys.exit(main())
