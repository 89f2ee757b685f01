#!/usr/bin/env python3
"""tools/dos/put_loader.py: the loader and the plain COFF image joined, the
plain image kept when asked, and what does not fit refused with the image
left alone (an image that already has a loader, a loader whose header gives
another length, no COFF image at all).

    put_loader_test.py --loader loader.bin --coff dosdigest.coff
"""
import argparse
import os
import subprocess
import sys
import tempfile

TOOL = ["-m", "tools.dos.put_loader"]  # run from the project root, as the tests are


def run(loader, image, keep=False):
    """(return code, the image file afterwards, the kept copy or None)."""
    with tempfile.TemporaryDirectory() as work:
        paths = {name: os.path.join(work, name) for name in ("loader.bin", "image.exe", "kept.coff")}
        for name, data in (("loader.bin", loader), ("image.exe", image)):
            with open(paths[name], "wb") as f:
                f.write(data)
        command = [sys.executable, *TOOL, paths["loader.bin"], paths["image.exe"]]
        if keep:
            command += ["--keep-coff", paths["kept.coff"]]
        code = subprocess.run(command, capture_output=True).returncode
        with open(paths["image.exe"], "rb") as f:
            after = f.read()
        kept = None
        if os.path.exists(paths["kept.coff"]):
            with open(paths["kept.coff"], "rb") as f:
                kept = f.read()
        return code, after, kept


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--loader", required=True)
    parser.add_argument("--coff", required=True)
    args = parser.parse_args()
    with open(args.loader, "rb") as f:
        loader = f.read()
    with open(args.coff, "rb") as f:
        coff = f.read()
    problems = []
    code, after, kept = run(loader, coff, keep=True)
    if code != 0 or after != loader + coff or kept != coff:
        problems.append("join: rc %d, joined %s, kept %s" % (code, after == loader + coff, kept == coff))
    refused = [
        ("an image with a loader already", loader, loader + coff),
        ("a loader one byte short", loader[:-1], coff),
        ("a loader with a byte more", loader + b"\0", coff),
        ("no COFF image", loader, b"\0" * 200),
        ("no loader block", loader.replace(b"dosdigest loader", b"dosdigest loadeX"), coff),
    ]
    for what, given_loader, image in refused:
        code, after, _ = run(given_loader, image)
        if code == 0 or after != image:
            problems.append("%s: rc %d, image unchanged %s" % (what, code, after == image))
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   put_loader.py")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
