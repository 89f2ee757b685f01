#!/usr/bin/env python3
"""Writes our own real-mode stub over the one the linker put into a PE image.

    put_dos_stub.py --stub dos_stub.bin --image windigest.exe

The stub block is a DOS executable (header and program); its DOS image size
says how much of it counts. It goes at offset 0, the gap up to the PE header is
zeroed, e_lfanew keeps pointing at the PE header, and the image checksum is
made valid again if the linker set one. The image is replaced in one rename.
"""
import argparse
import os
import struct
import sys

from tools.pe import pe_image


def with_stub(image, block):
    """The image with the stub block in front of its PE header."""
    pe_offset = pe_image.pe_header_offset(image)
    size = pe_image.dos_image_size(block)
    if size > len(block):
        raise pe_image.ImageError("stub block holds %d bytes, its header claims %d" % (len(block), size))
    if size < pe_image.DOS_HEADER_SIZE:
        raise pe_image.ImageError("stub of %d bytes has no room for e_lfanew" % size)
    (header_paragraphs,) = struct.unpack_from("<H", block, 8)
    if header_paragraphs * 16 < pe_image.DOS_HEADER_SIZE:
        # e_lfanew would land inside the real-mode program.
        raise pe_image.ImageError("stub header of %d paragraphs is shorter than 64 bytes" % header_paragraphs)
    if size > pe_offset:
        raise pe_image.ImageError("stub of %d bytes does not fit before the PE header at 0x%X" % (size, pe_offset))
    result = bytearray(image)
    result[:pe_offset] = block[:size] + bytes(pe_offset - size)
    struct.pack_into("<I", result, pe_image.LFANEW_OFFSET, pe_offset)
    if pe_image.stored_checksum(image) != 0:
        struct.pack_into("<I", result, pe_image.checksum_offset(result), pe_image.compute_checksum(result))
    return bytes(result)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--stub", required=True, help="the assembled stub block")
    parser.add_argument("--image", required=True, help="the linked PE image, rewritten in place")
    args = parser.parse_args()
    with open(args.stub, "rb") as f:
        block = f.read()
    with open(args.image, "rb") as f:
        image = f.read()
    try:
        result = with_stub(image, block)
    except pe_image.ImageError as error:
        print("put_dos_stub: %s: %s" % (args.image, error), file=sys.stderr)
        return 1
    temporary = args.image + ".stub-tmp"
    with open(temporary, "wb") as f:
        f.write(result)
    os.replace(temporary, args.image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
