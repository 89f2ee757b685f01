"""Just enough of the PE image layout for windigest.exe's build and its checks:
the DOS header, the offset of the PE header, the optional header's checksum
field, and the image checksum that the Windows loader checks on drivers and
tools like ours keep valid.
"""
import struct

DOS_MAGIC = b"MZ"
PE_SIGNATURE = b"PE\0\0"
LFANEW_OFFSET = 0x3C
DOS_HEADER_SIZE = 0x40
COFF_HEADER_SIZE = 20
# Within the optional header, the same place for PE32 and PE32+.
CHECKSUM_IN_OPTIONAL_HEADER = 64


class ImageError(Exception):
    pass


def pe_header_offset(image):
    """Where "PE\\0\\0" starts, from e_lfanew; raises ImageError if it is not there."""
    if len(image) < DOS_HEADER_SIZE or image[:2] != DOS_MAGIC:
        raise ImageError("no DOS header")
    (offset,) = struct.unpack_from("<I", image, LFANEW_OFFSET)
    if offset < DOS_HEADER_SIZE or offset + 4 + COFF_HEADER_SIZE > len(image):
        raise ImageError("e_lfanew 0x%X is outside the image" % offset)
    if image[offset:offset + 4] != PE_SIGNATURE:
        raise ImageError("no PE signature at 0x%X" % offset)
    return offset


def checksum_offset(image):
    optional_header = pe_header_offset(image) + 4 + COFF_HEADER_SIZE
    if optional_header + CHECKSUM_IN_OPTIONAL_HEADER + 4 > len(image):
        raise ImageError("optional header cut short")
    return optional_header + CHECKSUM_IN_OPTIONAL_HEADER


def stored_checksum(image):
    return struct.unpack_from("<I", image, checksum_offset(image))[0]


def compute_checksum(image):
    """The image checksum: 16-bit words summed with end-around carry, the checksum
    field itself counted as zero, plus the length of the file."""
    field = checksum_offset(image)
    data = bytes(image[:field]) + b"\0\0\0\0" + bytes(image[field + 4:])
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def dos_image_size(block):
    """Bytes of a DOS executable that DOS loads, from e_cp and e_cblp."""
    if len(block) < 6 or block[:2] != DOS_MAGIC:
        raise ImageError("no DOS header")
    last_page, pages = struct.unpack_from("<HH", block, 2)
    if pages == 0:
        raise ImageError("DOS header gives no pages")
    return (pages - 1) * 512 + (last_page or 512)


class Form:
    """The header fields and imports that say what kind of program an image is."""

    def __init__(self):
        self.machine = 0
        self.characteristics = 0
        self.magic = 0
        self.os_version = (0, 0)
        self.subsystem_version = (0, 0)
        self.subsystem = 0
        self.stack_reserve = 0
        self.stack_commit = 0
        self.size_of_headers = 0
        self.imports = {}  # DLL name as stored -> list of imported names (or "#ordinal")
        self.symbol_table = 0  # file offset of a COFF symbol table, 0 when there is none
        self.section_names = []  # as stored; long names ("/4") point into the symbol table's strings


def _c_string(image, offset):
    end = image.find(b"\0", offset)
    if end < 0:
        raise ImageError("unterminated name at 0x%X" % offset)
    return image[offset:end].decode("latin-1")


def _sections(image, table, count):
    sections = []
    for index in range(count):
        entry = table + 40 * index
        if entry + 40 > len(image):
            raise ImageError("section table cut short")
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", image, entry + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_offset, raw_size))
    return sections


def _file_offset(sections, rva):
    for start, size, raw_offset, raw_size in sections:
        if start <= rva < start + size and rva - start < raw_size:
            return raw_offset + rva - start
    raise ImageError("RVA 0x%X is in no section's file data" % rva)


def read_form(image):
    """The form of a PE32 image; raises ImageError when it is not one we can read."""
    form = Form()
    coff = pe_header_offset(image) + 4
    form.machine, section_count, _, form.symbol_table, _, optional_size, form.characteristics = \
        struct.unpack_from("<HHIIIHH", image, coff)
    optional = coff + COFF_HEADER_SIZE
    if optional + optional_size > len(image) or optional_size < 96:
        raise ImageError("optional header cut short")
    (form.magic,) = struct.unpack_from("<H", image, optional)
    if form.magic != 0x10B:
        raise ImageError("optional header magic 0x%X is not PE32" % form.magic)
    os_major, os_minor, _, _, sub_major, sub_minor = struct.unpack_from("<6H", image, optional + 40)
    form.os_version = (os_major, os_minor)
    form.subsystem_version = (sub_major, sub_minor)
    (form.size_of_headers,) = struct.unpack_from("<I", image, optional + 60)
    (form.subsystem,) = struct.unpack_from("<H", image, optional + 68)
    form.stack_reserve, form.stack_commit = struct.unpack_from("<II", image, optional + 72)
    (directory_count,) = struct.unpack_from("<I", image, optional + 92)
    sections = _sections(image, optional + optional_size, section_count)
    table = optional + optional_size
    form.section_names = [image[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
                          for i in range(section_count)]
    if directory_count < 2:
        return form
    import_rva, import_size = struct.unpack_from("<II", image, optional + 96 + 8)
    if import_rva == 0:
        return form
    descriptor = _file_offset(sections, import_rva)
    while True:
        lookup, _, _, name_rva, address_table = struct.unpack_from("<5I", image, descriptor)
        if name_rva == 0:
            break
        names = []
        thunk = _file_offset(sections, lookup or address_table)
        while True:
            (entry,) = struct.unpack_from("<I", image, thunk)
            if entry == 0:
                break
            if entry & 0x80000000:
                names.append("#%d" % (entry & 0xFFFF))
            else:
                names.append(_c_string(image, _file_offset(sections, entry) + 2))
            thunk += 4
        form.imports[_c_string(image, _file_offset(sections, name_rva))] = names
        descriptor += 20
    return form
