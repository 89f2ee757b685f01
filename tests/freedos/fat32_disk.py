"""A FAT32 disk for FreeDOS in QEMU (a Session's disk_d) holding one large
file, made in a second and left sparse on this machine: mformat -F formats
the partition, mcopy writes the file's head as a small file, and its
cluster chain and size are then set here, so that the zeros between head
and tail are never written (mcopy of a 3 GiB file writes all 3 GiB: 17 s
and 3 GiB of disk, measured).

    BIG.BIN = HEAD + zeros + TAIL, SIZE bytes in all
"""
import os
import struct
import subprocess
import tempfile

from tests.harness import freedos_session as fd

SIZE = 3 * (1 << 30) + 5  # past 2 GiB (the size that DOS cannot measure) and past 3 GiB by 5
HEAD = b"HEAD!"
TAIL = b"TAIL!"  # the last 5 bytes: a run that stops at 3 GiB misses them
NAME = "BIG.BIN"
CLUSTER_SECTORS = 64  # 32 KiB clusters: 98,305 of them for the file, FAT32's 65,525 at least
LBA_FAT32 = 0x0C  # FAT32 read through the BIOS's LBA calls
END_OF_CHAIN = 0x0FFFFFFF


def saturated_chs(lba):
    """CHS of a sector, or the 1023/15/63 that says "use LBA" past cylinder 1023."""
    if lba >= 1024 * fd.HEADS * fd.SECTORS:
        return bytes([fd.HEADS - 1, 0xC0 | fd.SECTORS, 0xFF])
    return fd.chs(lba)


def big_file_disk(path, size=SIZE, spare=64 << 20):
    """The disk at path; (path, cylinders) as Session's disk_d wants them."""
    cylinders = -(-(size + spare) // fd.CYLINDER)
    image, sectors = fd.partitioned(path, cylinders, LBA_FAT32, saturated_chs)
    fd._mtools("mformat", "-i", image, "-F", "-T", str(sectors), "-h", str(fd.HEADS), "-s", str(fd.SECTORS),
               "-H", str(fd.PARTITION_START), "-c", str(CLUSTER_SECTORS), "-v", "FAT32", "::")
    with tempfile.NamedTemporaryFile() as head:
        head.write(HEAD)
        head.flush()
        fd._mtools("mcopy", "-i", image, head.name, "::/" + NAME)
    grow(path, fd.PARTITION_START * 512, size)
    listed = fd._mtools("mdir", "-i", image, "::/" + NAME).decode(errors="replace")
    if "{:,}".format(size).replace(",", " ") not in listed:
        raise RuntimeError("%s: mdir does not show %d bytes: %s" % (path, size, listed))
    return path, cylinders


def grow(path, start, size):
    """Makes the small file NAME at the partition from byte start SIZE bytes
    long: a contiguous chain from its first cluster in every FAT, its size in
    its directory entry, TAIL at its end, the free count left to DOS."""
    with open(path, "r+b") as disk:
        disk.seek(start)
        boot = disk.read(512)
        sector, per_cluster, reserved, fats = struct.unpack_from("<HBHB", boot, 11)
        fat_sectors = struct.unpack_from("<I", boot, 36)[0]
        root = struct.unpack_from("<I", boot, 44)[0]
        info_sector = struct.unpack_from("<H", boot, 48)[0]
        cluster_bytes = sector * per_cluster
        data = start + (reserved + fats * fat_sectors) * sector

        def cluster_at(cluster):
            return data + (cluster - 2) * cluster_bytes

        disk.seek(cluster_at(root))
        directory = disk.read(cluster_bytes)
        short = b"%-8s%-3s" % tuple(n.encode() for n in NAME.split("."))
        at = next((i for i in range(0, len(directory), 32) if directory[i:i + 11] == short), None)
        if at is None:
            raise RuntimeError("%s: no %s in the root directory" % (path, NAME))
        high, low = struct.unpack_from("<H", directory, at + 20)[0], struct.unpack_from("<H", directory, at + 26)[0]
        first = high << 16 | low
        count = -(-size // cluster_bytes)
        chain = b"".join(struct.pack("<I", c + 1) for c in range(first, first + count - 1))
        chain += struct.pack("<I", END_OF_CHAIN)
        for copy in range(fats):
            fat = start + (reserved + copy * fat_sectors) * sector
            disk.seek(fat + 4 * (first + 1))
            if disk.read(4 * (count - 1)).strip(b"\0"):
                raise RuntimeError("%s: the clusters after %d are not free" % (path, first))
            disk.seek(fat + 4 * first)
            disk.write(chain)
        disk.seek(cluster_at(root) + at + 28)
        disk.write(struct.pack("<I", size))
        disk.seek(cluster_at(first) + size - len(TAIL))
        disk.write(TAIL)
        disk.seek(start + info_sector * sector + 488)
        disk.write(struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF))  # free count and next free: unknown


def local_copy(path, size=SIZE):
    """The same bytes as a sparse file on this machine (for md5sum)."""
    with open(path, "wb") as f:
        f.write(HEAD)
        f.seek(size - len(TAIL))
        f.write(TAIL)


def md5sum(path):
    return subprocess.run(["md5sum", path], stdout=subprocess.PIPE, check=True).stdout.split()[0].decode()


if __name__ == "__main__":
    import sys
    made = big_file_disk(sys.argv[1])
    print("made %s, %d cylinders" % made)
    if len(sys.argv) > 2:
        local_copy(sys.argv[2])
        back = os.path.join(os.path.dirname(os.path.abspath(sys.argv[2])), "back.bin")
        fd._mtools("mcopy", "-n", "-i", "%s@@%d" % (sys.argv[1], fd.PARTITION_START * 512), "::/" + NAME, back,
                   timeout=600)
        print("md5sum here %s, read back by mtools %s" % (md5sum(sys.argv[2]), md5sum(back)))
        os.remove(back)
