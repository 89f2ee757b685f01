"""What the checks of the packages share: where scripts/dist leaves its
output, the project's version read from the root CMakeLists.txt, and a fresh
unpacking of a package with Info-ZIP's unzip, as a user would unpack it.
"""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tests.harness import expected


def version():
    return expected.VERSION


def package(build_root, kind):
    """The zip of one kind, "dos" or "win", that scripts/dist made under build_root."""
    return os.path.join(build_root, "packages", {"dos": "DOSDIGST.ZIP", "win": "WINDIGST.ZIP"}[kind])


def built_dos_msvcrt(build_root):
    """Our msvcrt.dll for DOS, as the mingw build of scripts/dist made it."""
    return os.path.join(build_root, "mingw", "src", "msvcrt", "dll", "msvcrt.dll")


def built_exe(build_root, kind):
    return {"dos": os.path.join(build_root, "dos-coff", "dosdigest.exe"),
            "win": os.path.join(build_root, "mingw", "src", "platform", "win32", "windigest.exe")}[kind]


def unpack(zip_path, directory):
    """Unpacks into a new directory with unzip, which must report no problem."""
    os.makedirs(directory)
    run = subprocess.run(["unzip", "-q", zip_path, "-d", directory], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=60)
    if run.returncode != 0:
        raise RuntimeError("unzip %s failed (%d): %s" % (zip_path, run.returncode, run.stdout.decode()))

