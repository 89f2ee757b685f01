"""The one place where the checks find the third-party DOS programs (HX with
HDPMI32, the FreeDOS floppy, JEMMEX, HIMEMX): never in the repository, taken
from ../shared/dos beside it or from SHARED_DOS=folder. DPMI_HOST=file and
HX_DIR=folder override the host and HX's folder alone.
"""
import os

from tests.harness import support

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHARED_DOS = os.path.abspath(os.environ.get("SHARED_DOS") or os.path.join(ROOT, "..", "shared", "dos"))

FLOPPY = "freedos/boot-1440k.img"
HX_FILES = ["HDPMI32.EXE", "DPMILD32.EXE", "DKRNL32.DLL", "HXLDR32.EXE"]


def shared(*parts):
    """A path under the shared DOS folder ("hx/HDPMI32.EXE" or "hx", "HDPMI32.EXE")."""
    return os.path.join(SHARED_DOS, *parts)


def shared_file(*parts):
    """A shared DOS file's path, or None when it is absent."""
    path = shared(*parts)
    return path if os.path.isfile(path) else None


def missing(*relatives):
    """Those of the shared DOS files named that are not there, by their paths."""
    return [shared(r) for r in relatives if not os.path.isfile(shared(r))]


def floppy():
    return shared(FLOPPY)


def hx_folder():
    """The folder of HX's runtime: HX_DIR, else the shared one."""
    return os.path.abspath(os.environ.get("HX_DIR") or shared("hx"))


def hx_missing():
    """HX's files that its folder lacks, by their paths."""
    folder = hx_folder()
    return [os.path.join(folder, n) for n in HX_FILES if not os.path.isfile(os.path.join(folder, n))]


def host():
    """The DPMI host HDPMI32.EXE: DPMI_HOST, else HX's shared one; None when
    neither is given. A DPMI_HOST that is no file is the caller's fault to say."""
    given = os.environ.get("DPMI_HOST", "")
    if given:
        return os.path.abspath(given)
    return shared_file("hx", "HDPMI32.EXE")


def host_or_skip(what):
    """The host's path, or the check ends as skipped (a failure under CI)."""
    path = host()
    if path is None:
        support.skip(what, "no DPMI host: %s is not there (or set DPMI_HOST=path of HDPMI32.EXE)"
                     % shared("hx", "HDPMI32.EXE"))
    if not os.path.isfile(path):
        print("FAIL %s: DPMI_HOST=%s is not a file" % (what, path))
        raise SystemExit(1)
    return path
