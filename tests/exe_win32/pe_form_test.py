#!/usr/bin/env python3
"""Checks the form of the built windigest.exe through the cross binutils'
objdump -p and -h, readers that are not ours (the exact imports, no debug
information), its stub and checksum through ours, and its size:

    pe_form_test.py --exe windigest.exe --objdump i686-w64-mingw32-objdump --stub dos_stub.bin
"""
import argparse
import re
import subprocess
import sys

from tools.pe import check_form
from tools.pe import pe_image

from tests.harness.support import report

# Field of objdump -p, the value it must show.
FIELDS = [
    ("Magic", "010b"),
    ("MajorOSystemVersion", "4"),
    ("MinorOSystemVersion", "0"),
    ("MajorSubsystemVersion", "4"),
    ("MinorSubsystemVersion", "0"),
    ("Subsystem", "00000003"),
    ("SizeOfStackReserve", "00100000"),
    ("SizeOfStackCommit", "00100000"),
]
DLLS = ["KERNEL32.dll", "msvcrt.dll"]
# Exactly what the program calls, no more and no less: the build's own list.
IMPORTS = {"KERNEL32.dll": check_form.IMPORTS["kernel32.dll"], "msvcrt.dll": check_form.IMPORTS["msvcrt.dll"]}
# Instructions that the 386 and 486 lack (DOSBox's CPU too): under HX on such a
# machine the program would die of an invalid opcode (DKRNL32's exception C000001D).
LATER_CPU = re.compile(r"\t(cmov\w+|fcmov\w+|fcomip?|fucomip?)\s")
# A DOS user copies it to a floppy; it has been 22 KiB since it lost MinGW's start-up.
SIZE_LIMIT = 64 * 1024


def field_values(text):
    values = {}
    for line in text.splitlines():
        match = re.match(r"^(\w+)\s+(\S+)", line)
        if match and match.group(1) not in values:
            values[match.group(1)] = match.group(2)
    return values


def imports_of(text):
    """DLL name -> imported names, from the import tables that objdump -p lists."""
    imports = {}
    current = None
    for line in text.splitlines():
        match = re.match(r"^\s*DLL Name: (\S+)", line)
        if match:
            current = imports.setdefault(match.group(1), [])
            continue
        if current is not None:
            entry = re.match(r"^\s+[0-9a-f]+\s+[0-9a-f]+\s+(\S+)$", line)
            if entry:
                current.append(entry.group(1))
            elif not line.strip():
                current = None
    return imports


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--stub", required=True)
    args = parser.parse_args()

    dump = subprocess.run([args.objdump, "-p", args.exe], stdout=subprocess.PIPE, check=True).stdout
    text = dump.decode(errors="replace")
    problems = []
    if "file format pei-i386" not in text:
        problems.append("objdump does not read it as pei-i386")
    values = field_values(text)
    for name, wanted in FIELDS:
        if values.get(name) != wanted:
            problems.append("%s is %s, expected %s" % (name, values.get(name), wanted))
    imports = imports_of(text)
    if sorted(imports) != DLLS:
        problems.append("imports from %s, expected exactly %s" % (sorted(imports), DLLS))
    for dll, names in IMPORTS.items():
        got = set(imports.get(dll, []))
        if got != names:
            problems.append("%s: imports %s beyond the program's calls, lacks %s"
                            % (dll, sorted(got - names), sorted(names - got)))
    headers = subprocess.run([args.objdump, "-h", args.exe], stdout=subprocess.PIPE, check=True).stdout
    debug = re.findall(r"^\s*\d+\s+(\.debug\S*)", headers.decode(errors="replace"), re.M)
    if debug:
        problems.append("debug sections in the shipped image: %s" % ", ".join(debug))

    code = subprocess.run([args.objdump, "-d", args.exe], stdout=subprocess.PIPE, check=True).stdout
    later = sorted(set(LATER_CPU.findall(code.decode(errors="replace"))))
    if later:
        problems.append("instructions beyond the 486: %s" % ", ".join(later))
    with open(args.exe, "rb") as f:
        image = f.read()
    if len(image) >= SIZE_LIMIT:
        problems.append("%d bytes, not under %d" % (len(image), SIZE_LIMIT))
    with open(args.stub, "rb") as f:
        block = f.read()
    stub_size = pe_image.dos_image_size(block)
    if image[:pe_image.LFANEW_OFFSET] != block[:pe_image.LFANEW_OFFSET] \
            or image[0x40:stub_size] != block[0x40:stub_size]:
        problems.append("the image does not start with our real-mode stub")
    if pe_image.stored_checksum(image) != pe_image.compute_checksum(image):
        problems.append("checksum 0x%X, the image sums to 0x%X"
                        % (pe_image.stored_checksum(image), pe_image.compute_checksum(image)))

    return report("PE32 i386 console 4.0, 1 MiB stack, exactly the program's imports from %s, "
                  "no debug information, code for the 386, our stub, valid checksum, %d bytes"
                  % (" and ".join(DLLS), len(image)), problems)


if __name__ == "__main__":
    sys.exit(main())
