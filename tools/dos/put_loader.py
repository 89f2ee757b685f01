#!/usr/bin/env python3
"""Puts our real-mode loader (src/loader/dos, assembled) in front of a plain
COFF image made by the DJGPP linker, in place:

    put_loader.py LOADER IMAGE [--keep-coff COPY]

The loader's length must be a whole number of 512-byte pages (its MZ header
says so) and the image must be an i386 COFF executable without a loader of its
own; anything else is refused and the image left alone. --keep-coff writes
the plain image to COPY as well, for the tools that read COFF alone (nm).
"""
import struct
import sys

from tools.dos import loader_settings

I386_MAGIC = 0x014C


def combine(loader, image):
    length = loader_settings.loader_length(loader)
    if length != len(loader) or length % 512:
        raise loader_settings.FormError("loader of %d bytes, its header says %d" % (len(loader), length))
    loader_settings.find_block(loader)
    if len(image) < 20 or struct.unpack_from("<H", image, 0)[0] != I386_MAGIC:
        raise loader_settings.FormError("not a plain i386 COFF image")
    return loader + image


def main():
    keep = None
    if len(sys.argv) == 5 and sys.argv[3] == "--keep-coff":
        keep = sys.argv[4]
    elif len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        loader = f.read()
    with open(sys.argv[2], "rb") as f:
        image = f.read()
    try:
        combined = combine(loader, image)
    except loader_settings.FormError as problem:
        print("%s: %s" % (sys.argv[2], problem), file=sys.stderr)
        return 1
    if keep:
        with open(keep, "wb") as f:
            f.write(image)
    with open(sys.argv[2], "wb") as f:
        f.write(combined)
    return 0


if __name__ == "__main__":
    sys.exit(main())
