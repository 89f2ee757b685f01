"""File systems that the fault table stages inside a run's directory: a small
tmpfs filled to the last byte, and a read-only view of a directory (both need
root and the right to mount; without them the rows that need them are
skipped; every mount is undone by the teardown that the setup returns); and
special files: FIFOs, sockets, links to devices.
"""
import errno
import os
import socket
import subprocess
import threading
import time


class Skip(Exception):
    """The row cannot be staged here; the reason says why."""


def _mount(*args):
    run = subprocess.run(["mount", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        raise Skip("mount %s: %s" % (" ".join(args), run.stderr.decode(errors="replace").strip()))


def _unmount(path):
    subprocess.run(["umount", "-l", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _need_root():
    if os.geteuid() != 0:
        raise Skip("mounting needs root")


def full_tmpfs(name, size="64k"):
    """A setup: a tmpfs of that size at name, filled up by a file called filler."""
    def setup(directory):
        _need_root()
        path = os.path.join(directory, name)
        os.makedirs(path, exist_ok=True)
        _mount("-t", "tmpfs", "-o", "size=" + size, "tmpfs", path)
        try:
            with open(os.path.join(path, "filler"), "wb", buffering=0) as filler:
                for block in (4096, 1):
                    while True:
                        try:
                            filler.write(b"\xAA" * block)
                        except OSError as error:
                            if error.errno != errno.ENOSPC:
                                raise
                            break
        except BaseException:
            _unmount(path)
            raise
        return lambda: _unmount(path)
    return setup


def read_only(name):
    """A setup: the directory name (made by the row's files) seen read-only."""
    def setup(directory):
        path = os.path.join(directory, name)
        os.makedirs(path, exist_ok=True)
        if os.geteuid() != 0:
            # Permissions do the work for anyone but root.
            os.chmod(path, 0o555)
            return lambda: os.chmod(path, 0o755)
        _mount("--bind", path, path)
        try:
            _mount("-o", "remount,bind,ro", path)
        except Skip:
            _unmount(path)
            raise
        return lambda: _unmount(path)
    return setup


def special_file(name, kind):
    """A setup: at name a FIFO with no writer ("fifo"), a socket nobody listens
    on ("socket"), or a link to a device ("/dev/null", "/dev/tty": the rows run
    without a controlling terminal, so opening /dev/tty fails everywhere)."""
    def setup(directory):
        path = os.path.join(directory, name)
        if kind == "fifo":
            os.mkfifo(path)
        elif kind == "socket":
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(path)
            listener.close()
        else:
            os.symlink(kind, path)
        return None
    return setup


def fed_fifo(name, data, block=65536, every=0.5):
    """A setup: a FIFO at name that a writer feeds block bytes of data every
    `every` seconds, then closes. The writer opens it for reading and writing,
    so it counts as a writer before the program comes, and never blocks on the
    open nor meets a closed read end."""
    def setup(directory):
        path = os.path.join(directory, name)
        os.mkfifo(path)
        fd = os.open(path, os.O_RDWR)

        def feed():
            try:
                for at in range(0, len(data), block):
                    os.write(fd, data[at:at + block])
                    time.sleep(every)
            finally:
                os.close(fd)

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        return lambda: writer.join(timeout=10)
    return setup
