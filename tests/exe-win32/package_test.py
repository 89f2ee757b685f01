#!/usr/bin/env python3
"""What users on Windows get: the zip that CPack makes and the tree that
cmake --install makes hold the built windigest.exe, byte for byte, and the
how-to text with Windows line ends.

    package_test.py --build BUILD_DIR --exe windigest.exe
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile


def text_problems(where, text):
    problems = []
    if re.search(rb"(?<!\r)\n", text):
        problems.append("%s has line ends without CR" % where)
    if re.search(rb"@[A-Z_]+@", text):
        problems.append("%s still holds a placeholder" % where)
    for needed in (b"windigest infile [outfile]", b"Need HX-DOS Extender to run !"):
        if needed not in text:
            problems.append("%s does not mention %r" % (where, needed))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        exe = f.read()
    problems = []
    with tempfile.TemporaryDirectory(prefix="package-") as work:
        subprocess.run(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", work],
                       stdout=subprocess.PIPE, check=True, timeout=120)
        zips = glob.glob(os.path.join(work, "*.zip"))
        if len(zips) != 1:
            problems.append("cpack made %s, expected one zip" % zips)
        else:
            with zipfile.ZipFile(zips[0]) as z:
                members = {os.path.basename(n): n for n in z.namelist() if not n.endswith("/")}
                if sorted(members) != ["README.txt", "windigest.exe"]:
                    problems.append("the zip holds %s" % sorted(z.namelist()))
                else:
                    if z.read(members["windigest.exe"]) != exe:
                        problems.append("the zip's windigest.exe is not the built one")
                    problems += text_problems("the zip's README.txt", z.read(members["README.txt"]))

        tree = os.path.join(work, "installed")
        subprocess.run(["cmake", "--install", args.build, "--prefix", tree],
                       stdout=subprocess.PIPE, check=True, timeout=120)
        installed = sorted(os.listdir(tree))
        if installed != ["README.txt", "windigest.exe"]:
            problems.append("cmake --install made %s" % installed)
        else:
            with open(os.path.join(tree, "windigest.exe"), "rb") as f:
                if f.read() != exe:
                    problems.append("the installed windigest.exe is not the built one")
            with open(os.path.join(tree, "README.txt"), "rb") as f:
                problems += text_problems("the installed README.txt", f.read())
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   zip and install tree hold windigest.exe and README.txt")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
