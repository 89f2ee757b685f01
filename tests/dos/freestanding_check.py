#!/usr/bin/env python3
"""Compiles the DOS side as the real dosdigest.exe build does: i386, freestanding,
no exceptions or RTTI, and no headers but <cstdint>, <cstddef>, <new> and our
own (the system's include directories are not searched at all).
Usage: freestanding_check.py SOURCE_ROOT SIZES_DIR (the build's folder of
buffer_sizes.h). Exits 77 (skipped) without clang."""
import glob
import os
import shutil
import subprocess
import sys

from tests.harness.support import report

root = os.path.abspath(sys.argv[1])
clang = shutil.which("clang++")
if clang is None:
    print("freestanding check: no clang++, skipped")
    sys.exit(77)
resource = subprocess.run([clang, "-print-resource-dir"], capture_output=True, text=True, check=True).stdout.strip()
here = os.path.dirname(os.path.abspath(__file__))
flags = [
    "-target", "i386-pc-none-elf", "-std=c++20", "-fsyntax-only", "-ffreestanding", "-fno-exceptions",
    "-fno-rtti", "-nostdinc", "-nostdinc++", "-isystem", os.path.join(resource, "include"),
    "-isystem", os.path.join(here, "freestanding"), "-I", os.path.join(root, "src"),
    "-I", os.path.abspath(sys.argv[2]),
    "-Wall", "-Wextra", "-Wconversion", "-Werror",
]
failed = 0
sources = sorted(glob.glob(os.path.join(root, "src", "platform", "dos", "*.cpp")))
for source in sources:
    run = subprocess.run([clang, *flags, source], capture_output=True, text=True)
    failed += report(os.path.relpath(source, root), (run.stderr.splitlines() or ["clang failed"])
                     if run.returncode != 0 else [])
print(f"freestanding check: {len(sources) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
