#!/usr/bin/env python3
"""The loader's own start of the DPMI host named in its settings: with no host
active, the loader looks for HDPMI32.EXE beside the program, then along PATH,
and runs it; the host stays resident, so the program runs under it.

Measured here: this loader, with HDPMI32 in DOSBox, reports "no DPMI" on the
start that loaded the host, and the host (now resident) serves the next start.
So this check asks that a second start runs, which only happens when the
loader found and started the host, and prints what the first start did.

    host_start_test.py --exe dosdigest.exe      (needs DPMI_HOST)
"""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import dosbox_session as box  # noqa: E402
import expected as e  # noqa: E402

LOADER_MESSAGE = b"Load error: no DPMI - Get csdpmi*b.zip\r\n"
ABC = b"abc"

# Where the host program lies, and the directory put on PATH.
PLACES = [
    ("beside-the-program", "", ""),
    ("on-the-path", "HOSTS", "C:\\HOSTS"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    host = box.host_or_skip("the loader's start of the DPMI host")
    want = e.BANNER + e.measured(3, "dos") + e.report(b"ABC.TXT", ABC, 3)

    failed = 0
    for name, folder, path in PLACES:
        with tempfile.TemporaryDirectory(prefix="dos-host-start-") as work:
            drive = os.path.join(work, "c")
            os.makedirs(os.path.join(drive, folder or "."), exist_ok=True)
            shutil.copyfile(args.exe, os.path.join(drive, "DD.EXE"))
            box.put_host(host, os.path.join(drive, folder))
            with open(os.path.join(drive, "ABC.TXT"), "wb") as f:
                f.write(ABC)
            said = box.run(work, drive, ["SET PATH=%s" % path, "DD.EXE ABC.TXT > FIRST.OUT",
                                         "DD.EXE ABC.TXT > SECOND.OUT"])
            first = box.read(os.path.join(drive, "FIRST.OUT")) if os.path.exists(
                os.path.join(drive, "FIRST.OUT")) else None
            second = box.read(os.path.join(drive, "SECOND.OUT")) if os.path.exists(
                os.path.join(drive, "SECOND.OUT")) else None
            problems = []
            if first not in (want, LOADER_MESSAGE):
                problems.append("first start printed %r" % first)
            if second != want and first != want:
                problems.append("no start ran under the host the loader started; second start printed %r"
                                % second)
            outcome = "ran" if first == want else "loader said no DPMI"
            print("%s %s (first start: %s)" % ("FAIL" if problems else "ok  ", name, outcome))
            for problem in problems:
                print("    " + problem)
            if problems:
                print("DOSBox said:\n" + said)
            failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
