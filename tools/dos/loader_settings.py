#!/usr/bin/env python3
"""Reads or writes the settings of our real-mode loader (src/loader/dos) in
front of dosdigest.exe's COFF image: the program's stack, the transfer buffer
in DOS memory and the file name of the DPMI host program that the loader
starts when no host is active.

    loader_settings.py IMAGE --stack BYTES --transfer BYTES --host NAME
    loader_settings.py IMAGE            (prints the settings)

The settings sit in the loader's information block, found by its magic text
inside the loader, before the COFF header; its layout is the table of
loader_info.py, beside this tool.
"""
import argparse
import struct
import sys

from tools.dos import loader_info

MAGIC = loader_info.MAGIC
BLOCK_SIZE = loader_info.BYTES      # the fields, as far as this tool knows them
SIZE_AT = loader_info.AT["size"]
STACK_AT = loader_info.AT["minimum_stack"]
TRANSFER_AT = loader_info.AT["transfer_size"]
HOST_AT = loader_info.AT["host_file_name"]
HOST_ROOM = loader_info.ROOM["host_file_name"]   # zero-terminated in the block


class FormError(Exception):
    pass


def loader_length(image):
    """Bytes of the real-mode loader: the MZ header's page count and last-page bytes."""
    if len(image) < 0x40 or image[:2] != b"MZ":
        raise FormError("no MZ header")
    last_page, pages = struct.unpack_from("<HH", image, 2)
    length = pages * 512 - (512 - last_page if last_page else 0)
    if length <= 0 or length > len(image):
        raise FormError("MZ header gives a loader of %d bytes" % length)
    return length


def find_block(image):
    """Offset of the information block, checked against its own size field."""
    length = loader_length(image)
    at = image.find(MAGIC, 0, length)
    if at < 0:
        raise FormError("no loader information block before the COFF image")
    size = struct.unpack_from("<I", image, at + SIZE_AT)[0]
    if size < BLOCK_SIZE or at + size > length:
        raise FormError("information block of %d bytes" % size)
    return at


def read_settings(image):
    at = find_block(image)
    host = image[at + HOST_AT:at + HOST_AT + HOST_ROOM].split(b"\0", 1)[0]
    return {
        "magic": image[at:at + loader_info.ROOM["magic"]].rstrip(b"\0").decode("ascii", "replace"),
        "block_at": at,
        "stack": struct.unpack_from("<I", image, at + STACK_AT)[0],
        "transfer": struct.unpack_from("<H", image, at + TRANSFER_AT)[0],
        "host": host.decode("ascii", "replace"),
    }


def write_settings(image, stack, transfer, host):
    """A copy of image with the three settings written; refuses values that do not fit."""
    if not 0 < stack < 1 << 32:
        raise FormError("stack of %d bytes" % stack)
    if not 0 < transfer <= 0xFFFF:
        raise FormError("transfer buffer of %d bytes does not fit the loader's 16-bit field" % transfer)
    name = host.encode("ascii")
    if not 0 < len(name) < HOST_ROOM or b"\0" in name:
        raise FormError("host file name %r does not fit %d bytes with its terminator" % (host, HOST_ROOM))
    at = find_block(image)
    out = bytearray(image)
    struct.pack_into("<I", out, at + STACK_AT, stack)
    struct.pack_into("<H", out, at + TRANSFER_AT, transfer)
    out[at + HOST_AT:at + HOST_AT + HOST_ROOM] = name.ljust(HOST_ROOM, b"\0")
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("image")
    parser.add_argument("--stack", type=lambda t: int(t, 0))
    parser.add_argument("--transfer", type=lambda t: int(t, 0))
    parser.add_argument("--host")
    args = parser.parse_args()
    with open(args.image, "rb") as f:
        image = f.read()
    try:
        given = [args.stack, args.transfer, args.host]
        if any(v is not None for v in given):
            if any(v is None for v in given):
                parser.error("--stack, --transfer and --host go together")
            image = write_settings(image, args.stack, args.transfer, args.host)
            with open(args.image, "wb") as f:
                f.write(image)
        settings = read_settings(image)
    except FormError as problem:
        print("%s: %s" % (args.image, problem), file=sys.stderr)
        return 1
    print("%s: %s, stack %d bytes, transfer buffer %d bytes, DPMI host %s"
          % (args.image, settings["magic"], settings["stack"], settings["transfer"], settings["host"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
