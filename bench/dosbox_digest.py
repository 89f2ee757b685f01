"""An indication, not a test: the digest of a 16 MiB file by dosdigest.exe in
DOSBox (cycles=max) under the DPMI host, beside the native dosdigest on the
same file. Prints the program's own time line and the wall-clock time of the
DOSBox run less that of an empty session.

    python3 -m bench.dosbox_digest --exe build/dos-coff/dosdigest.exe \
        --native build/dos-native/src/platform/dos/dosdigest

Run from the project root; the DOS files as tests/harness/dos_files.py finds them.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from tests.harness import dosbox_session as box

SIZE = 16 * 1024 * 1024


def session_seconds(work, drive, commands):
    start = time.monotonic()
    box.run(work, drive, commands, timeout=600)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("benchmark in DOSBox")
    with tempfile.TemporaryDirectory(prefix="dos-bench-") as work:
        drive = os.path.join(work, "c")
        os.mkdir(drive)
        shutil.copyfile(args.exe, os.path.join(drive, box.PROGRAM))
        box.put_host(host, drive)
        with open(os.path.join(drive, "BIG.BIN"), "wb") as f:
            f.write(bytes(i % 251 for i in range(SIZE)))
        empty = session_seconds(work, drive, [])
        full = session_seconds(work, drive, [box.PROGRAM + " BIG.BIN > OUT.TXT"])
        with open(os.path.join(drive, "OUT.TXT"), "rb") as f:
            lines = f.read().decode("latin-1").split("\r\n")
        print("dosdigest.exe in DOSBox: %.2f s wall clock (session %.2f s less empty session %.2f s)"
              % (full - empty, full, empty))
        print("  its own report: " + " | ".join(line for line in lines if "<===>" in line or "KiB/s" in line))
        start = time.monotonic()
        native = subprocess.run([os.path.abspath(args.native), "BIG.BIN"], cwd=drive, stdout=subprocess.PIPE)
        seconds = time.monotonic() - start
        report = [line for line in native.stdout.decode("latin-1").split("\r\n") if "<===>" in line]
        print("native dosdigest: %.2f s wall clock" % seconds)
        print("  its own report: " + " | ".join(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())
