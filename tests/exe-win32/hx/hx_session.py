"""windigest.exe on DOS under the HX extender, in headless DOSBox, started as
a user starts it: HDPMI32 -r, HXLDR32, then WINDIGST with its arguments. The
program goes on C: under the name the packages give it, WINDIGST.EXE, with
the test msvcrt.dll beside it (HX has none); HX's own files go to C:\\HX on
the PATH, taken from ../shared/dos/hx (or HX_DIR=path), never copied into the
repository. The program stays on the current drive: HXLDR32 fails to start a
program on another drive than the current one (see docs/faults.md).

The DOSBox session itself is tests/dos-exe/dosbox_session.py's.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos-exe"))
import dosbox_session as box  # noqa: E402,F401  (the callers use it through this module)

SKIPPED = box.SKIPPED
HX_FILES = ["HDPMI32.EXE", "DPMILD32.EXE", "DKRNL32.DLL", "HXLDR32.EXE"]
PROGRAM = "WINDIGST.EXE"


def hx_or_skip(what):
    """The folder of HX's files, or a "SKIPPED" line and exit 77."""
    folder = os.environ.get("HX_DIR") or os.path.join(ROOT, "..", "shared", "dos", "hx")
    missing = [name for name in HX_FILES if not os.path.isfile(os.path.join(folder, name))]
    if missing:
        print("SKIPPED %s: no %s in %s (set HX_DIR=folder of the HX runtime)"
              % (what, ", ".join(missing), os.path.abspath(folder)))
        sys.exit(SKIPPED)
    return folder


def lay_out(drive, hx, exe, dll, with_hx=True):
    """C: with the program, its msvcrt.dll, and HX in C:\\HX."""
    os.makedirs(drive, exist_ok=True)
    shutil.copyfile(exe, os.path.join(drive, PROGRAM))
    shutil.copyfile(dll, os.path.join(drive, "MSVCRT.DLL"))
    if with_hx:
        os.makedirs(os.path.join(drive, "HX"), exist_ok=True)
        for name in HX_FILES:
            shutil.copyfile(os.path.join(hx, name), os.path.join(drive, "HX", name))


def start_lines():
    """The user's start of HX: the DPMI host resident, then the PE loader's TSR."""
    return ["set PATH=C:\\HX", "HDPMI32 -r > NUL", "HXLDR32 > NUL"]


def run(work, drive, commands, timeout=240, cycles="max"):
    return box.run(work, drive, commands, timeout=timeout, cycles=cycles)
