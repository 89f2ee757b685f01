#!/usr/bin/env python3
"""Tests of the build's PE tools (tools/pe): the checksum against the one the
linker wrote, the stub writer on small made-up images, and the form reader.

    pe_tools_test.py --linked an-image-straight-from-the-linker.exe
"""
import argparse
import struct
import sys
import unittest

from tools.pe import check_form
from tools.pe import pe_image
from tools.pe import put_dos_stub

LINKED = None


def image(pe_offset=0x80, checksum=0x1234, length=0x400):
    """A made-up PE32 image: DOS header, filler where the linker's stub goes,
    the PE header at pe_offset, an optional header with no imports."""
    data = bytearray(length)
    data[0:2] = b"MZ"
    data[0x40:pe_offset] = bytes((i * 7 + 3) & 0xFF for i in range(pe_offset - 0x40))
    struct.pack_into("<I", data, 0x3C, pe_offset)
    data[pe_offset:pe_offset + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", data, pe_offset + 4, 0x14C, 0, 0, 0, 0, 224, 0x102)
    optional = pe_offset + 24
    struct.pack_into("<H", data, optional, 0x10B)
    struct.pack_into("<6H", data, optional + 40, 4, 0, 0, 0, 4, 0)
    struct.pack_into("<I", data, optional + 64, checksum)
    struct.pack_into("<H", data, optional + 68, 3)
    struct.pack_into("<II", data, optional + 72, 1 << 20, 1 << 20)
    struct.pack_into("<I", data, optional + 92, 16)
    for i in range(optional + 224, length):
        data[i] = (i * 13) & 0xFF
    return bytes(data)


def stub(size=0x60, header_paragraphs=4, claimed=None, held=None):
    """A DOS executable block: header claiming `claimed` bytes, holding `held`."""
    claimed = size if claimed is None else claimed
    held = size if held is None else held
    data = bytearray(b"\x90" * max(held, 0x40))
    data[0:2] = b"MZ"
    struct.pack_into("<HHHH", data, 2, claimed % 512, (claimed + 511) // 512, 0, header_paragraphs)
    return bytes(data[:held])


class ChecksumTest(unittest.TestCase):
    def test_matches_the_linker(self):
        with open(LINKED, "rb") as f:
            linked = f.read()
        self.assertNotEqual(pe_image.stored_checksum(linked), 0, "the linker wrote no checksum to compare")
        self.assertEqual(pe_image.compute_checksum(linked), pe_image.stored_checksum(linked))

    def test_field_itself_does_not_count(self):
        self.assertEqual(pe_image.compute_checksum(image(checksum=0)),
                         pe_image.compute_checksum(image(checksum=0xFFFFFFFF)))

    def test_odd_length_counts_the_last_byte(self):
        even = image(length=0x400)
        odd = even + b"\x01"
        # The byte counts as the low half of a last word, and the length grows by one.
        self.assertEqual(pe_image.compute_checksum(odd), pe_image.compute_checksum(even) + 2)


class StubWriterTest(unittest.TestCase):
    def test_stub_replaces_only_what_lies_before_the_pe_header(self):
        original = image()
        block = stub(0x60)
        result = put_dos_stub.with_stub(original, block)
        self.assertEqual(len(result), len(original))
        self.assertEqual(result[:0x3C], block[:0x3C])
        self.assertEqual(result[0x40:0x60], block[0x40:0x60])
        self.assertEqual(result[0x60:0x80], bytes(0x20), "the rest of the old stub must be cleared")
        self.assertEqual(struct.unpack_from("<I", result, 0x3C)[0], 0x80)
        field = pe_image.checksum_offset(result)
        self.assertEqual(result[0x80:field], original[0x80:field])
        self.assertEqual(result[field + 4:], original[field + 4:])

    def test_checksum_is_made_valid(self):
        result = put_dos_stub.with_stub(image(), stub())
        self.assertEqual(pe_image.stored_checksum(result), pe_image.compute_checksum(result))

    def test_image_without_checksum_keeps_none(self):
        self.assertEqual(pe_image.stored_checksum(put_dos_stub.with_stub(image(checksum=0), stub())), 0)

    def test_stub_exactly_filling_the_gap(self):
        result = put_dos_stub.with_stub(image(), stub(0x80))
        self.assertEqual(result[0x40:0x80], stub(0x80)[0x40:0x80])
        self.assertEqual(result[0x80:0x84], b"PE\0\0")

    def test_only_the_claimed_bytes_are_taken(self):
        # The assembler pads its section; the padding must not reach the image.
        result = put_dos_stub.with_stub(image(), stub(claimed=0x50, held=0x70))
        self.assertEqual(result[0x50:0x80], bytes(0x30))

    def test_refusals(self):
        no_signature = bytearray(image())
        no_signature[0x80:0x84] = b"XX\0\0"
        far_lfanew = bytearray(image())
        struct.pack_into("<I", far_lfanew, 0x3C, 0x10000)
        rows = [
            ("stub larger than the gap", image(), stub(0x81)),
            ("stub shorter than it claims", image(), stub(claimed=0x70, held=0x60)),
            ("stub without room for e_lfanew", image(), stub(claimed=0x30, held=0x40)),
            ("stub header shorter than 64 bytes", image(), stub(header_paragraphs=2)),
            ("stub that is no DOS program", image(), b"ZM" + stub()[2:]),
            ("image without a PE signature", bytes(no_signature), stub()),
            ("image whose e_lfanew points outside it", bytes(far_lfanew), stub()),
            ("image that is no DOS program", b"ZM" + image()[2:], stub()),
        ]
        for what, an_image, block in rows:
            with self.subTest(what):
                with self.assertRaises(pe_image.ImageError):
                    put_dos_stub.with_stub(an_image, block)


class FormCheckTest(unittest.TestCase):
    def test_the_made_up_image_has_the_form(self):
        self.assertEqual(check_form.problems_of(pe_image.read_form(image())), [])

    def test_each_departure_is_named(self):
        def changed(**fields):
            form = pe_image.read_form(image())
            for name, value in fields.items():
                setattr(form, name, value)
            return check_form.problems_of(form)

        rows = [
            ("machine", dict(machine=0x8664)),
            ("subsystem", dict(subsystem=2)),
            ("subsystem version", dict(subsystem_version=(6, 0))),
            ("OS version", dict(os_version=(5, 1))),
            ("stack", dict(stack_commit=0x1000)),
            ("libgcc_s_dw2-1.dll", dict(imports={"KERNEL32.dll": [], "libgcc_s_dw2-1.dll": ["x"]})),
            # An import that MinGW's start-up would bring, beside one the program calls.
            ("SetUnhandledExceptionFilter",
             dict(imports={"KERNEL32.dll": ["WriteFile", "SetUnhandledExceptionFilter"]})),
            ("printf", dict(imports={"msvcrt.dll": ["exit", "printf"]})),
            ("symbol table", dict(symbol_table=0x4000)),
            (".debug_info", dict(section_names=[".text", ".debug_info"])),
        ]
        for word, fields in rows:
            with self.subTest(word):
                problems = changed(**fields)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(word, problems[0])

    def test_the_linked_image_reads_with_its_imports(self):
        with open(LINKED, "rb") as f:
            form = pe_image.read_form(f.read())
        self.assertEqual(sorted(d.lower() for d in form.imports), ["kernel32.dll", "msvcrt.dll"])
        self.assertIn("QueryPerformanceCounter", form.imports["KERNEL32.dll"])
        self.assertIn("exit", form.imports["msvcrt.dll"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--linked", required=True)
    args, rest = parser.parse_known_args()
    LINKED = args.linked
    unittest.main(argv=[sys.argv[0]] + rest)
