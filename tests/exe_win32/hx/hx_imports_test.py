#!/usr/bin/env python3
"""What HX must provide for windigest.exe, read from the images themselves:
every kernel32 function that windigest.exe and our MSVCRT.DLL (src/msvcrt)
import is exported by HX's DKRNL32.DLL (which DPMILD32 loads for
KERNEL32.dll); the DLL imports from kernel32 alone; and it exports exactly the msvcrt.dll
functions that windigest.exe imports, no more and no fewer.

    hx_imports_test.py --exe windigest.exe --dll msvcrt.dll   (HX from ../shared/dos/hx)
"""
import argparse
import os
import struct
import sys

from tests.harness import hx_session as hx
from tools.pe import pe_image
from tests.harness.support import report


def exports_of(image):
    """The names in a PE image's export table. HX marks its own DLLs "PX"
    where Windows' have "PE", so that Windows does not load them."""
    (offset,) = struct.unpack_from("<I", image, pe_image.LFANEW_OFFSET)
    if image[offset:offset + 4] == b"PX\0\0":
        image = image[:offset] + b"PE\0\0" + image[offset + 4:]
    coff = pe_image.pe_header_offset(image) + 4
    _, section_count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", image, coff)
    optional = coff + pe_image.COFF_HEADER_SIZE
    sections = pe_image._sections(image, optional + optional_size, section_count)
    export_rva, _ = struct.unpack_from("<II", image, optional + 96)
    if export_rva == 0:
        return set()
    directory = pe_image._file_offset(sections, export_rva)
    name_count, _, names_rva = struct.unpack_from("<III", image, directory + 24)
    table = pe_image._file_offset(sections, names_rva)
    return {pe_image._c_string(image, pe_image._file_offset(sections, struct.unpack_from("<I", image, table + 4 * i)[0]))
            for i in range(name_count)}


def imports_by_dll(path):
    with open(path, "rb") as f:
        form = pe_image.read_form(f.read())
    return {dll.lower(): set(names) for dll, names in form.imports.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest.exe's imports against HX's kernel32")
    with open(os.path.join(hx_dir, "DKRNL32.DLL"), "rb") as f:
        kernel = exports_of(f.read())
    with open(args.dll, "rb") as f:
        dll_exports = exports_of(f.read())
    program, dll = imports_by_dll(args.exe), imports_by_dll(args.dll)
    checks = [
        ("HX's kernel32 has what windigest.exe imports", sorted(program.get("kernel32.dll", set()) - kernel)),
        ("HX's kernel32 has what our MSVCRT.DLL imports", sorted(dll.get("kernel32.dll", set()) - kernel)),
        ("our MSVCRT.DLL imports from kernel32 alone", sorted(set(dll) - {"kernel32.dll"})),
        ("our MSVCRT.DLL exports all that windigest.exe imports of it",
         sorted(program.get("msvcrt.dll", set()) - dll_exports)),
        ("our MSVCRT.DLL exports nothing else", sorted(dll_exports - program.get("msvcrt.dll", set()))),
    ]
    failed = 0
    for what, wrong in checks:
        failed += report(what, ["not so for " + ", ".join(wrong)] if wrong else [])
    print("     (DKRNL32.DLL exports %d names)" % len(kernel))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
