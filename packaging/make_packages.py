#!/usr/bin/env python3
"""Makes the two packages from the built programs:

    make_packages.py --dos-exe dosdigest.exe --win-exe windigest.exe --dos-msvcrt msvcrt.dll --out DIR

DIR/DOSDIGST.ZIP, FreeDOS style:
    FILE_ID.DIZ, APPINFO/DOSDIGST.LSM, BIN/DOSDIGST.EXE, DOC/DOSDIGST/DIGEST.TXT
    (the manual), DOC/DOSDIGST/LICENSE.TXT, SOURCE/DOSDIGST/SOURCES.ZIP (git
    archive of HEAD)
DIR/WINDIGST.ZIP:
    FILE_ID.DIZ, WINDIGST.EXE, DIGEST.TXT, LICENSE.TXT, DOS/MSVCRT.DLL (our
    msvcrt.dll for WINDIGST on DOS under HX, which has none: in a folder of
    its own, so that Windows and Wine keep loading their own beside the program)

The zips and the programs have 8.3 names, so that a copy to a FAT disk keeps
them; the version is in the LSM, the FILE_ID.DIZ and the manual, the
project's (root CMakeLists.txt). Every time stamp in the zips is
the time of the commit packaged, and members are stored in name order with
fixed attributes, so that two builds of one commit give the same bytes.
"""
import argparse
import io
import os
import re
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.join(ROOT, "packaging")

DOS_NAME = "DOSDIGST"
WIN_NAME = "WINDIGST"
MANUAL = "DIGEST.TXT"
LICENCE = "LICENSE.TXT"
DESCRIPTION = "FILE_ID.DIZ"
DOS_MSVCRT = "DOS/MSVCRT.DLL"
MSDOS_SYSTEM = 0        # "made by" MS-DOS: attributes are DOS attributes
DOS_DIRECTORY = 0x10    # the DOS directory attribute
DOS_ARCHIVE = 0x20      # the DOS archive attribute, as a DOS copy sets it


def project_version(root=ROOT):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read(), re.M)
    if not found:
        raise SystemExit("make_packages: no project(... VERSION x.y) in CMakeLists.txt")
    return found.group(1)


def git(root, *args, env=None):
    return subprocess.run(["git", "-C", root] + list(args), stdout=subprocess.PIPE, check=True,
                          env=env, timeout=120).stdout


def commit_time(root=ROOT):
    """The packaged commit's time, UTC, as the zip's date and time fields."""
    seconds = int(git(root, "log", "-1", "--format=%ct", "HEAD").strip())
    return time.gmtime(seconds)[:6]


def dos_text(text, where):
    """A text file for DOS: ASCII only, every line ended by CR LF."""
    if "\r" in text:
        raise SystemExit("make_packages: %s already holds CR; keep it with LF line ends" % where)
    try:
        data = text.encode("ascii")
    except UnicodeEncodeError as error:
        raise SystemExit("make_packages: %s is not ASCII: %s" % (where, error))
    if not data.endswith(b"\n"):
        data += b"\n"
    return data.replace(b"\n", b"\r\n")


def filled(path, values):
    with open(path, encoding="ascii") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace("@%s@" % key, value)
    left = re.search(r"@[A-Z_]+@", text)
    if left:
        raise SystemExit("make_packages: %s: nothing to fill in for %s" % (path, left.group(0)))
    return dos_text(text, os.path.relpath(path, ROOT))


def manual(version, root=ROOT):
    return filled(os.path.join(root, "docs", "manual.txt"), {"VERSION": version})


def licence(root=ROOT):
    return filled(os.path.join(root, "packaging", "LICENSE.txt"), {})


def lsm(version, date, root=ROOT):
    return filled(os.path.join(root, "packaging", "DOSDIGST.LSM.in"),
                  {"VERSION": version, "DATE": "%04d-%02d-%02d" % date[:3]})


def source_zip(version, root=ROOT):
    """The repository at the packaged commit, as git archive gives it; its
    time stamps are the commit's, in UTC whatever the machine's zone."""
    env = dict(os.environ, TZ="UTC")
    return git(root, "archive", "--format=zip", "--prefix=digest-%s/" % version, "HEAD", env=env)


def zip_of(members, date):
    """members: {name: bytes}, folders implied by the names and stored too."""
    folders = set()
    for name in members:
        parts = name.split("/")[:-1]
        folders.update("/".join(parts[:i + 1]) + "/" for i in range(len(parts)))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name in sorted(set(members) | folders):
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = MSDOS_SYSTEM
            if name.endswith("/"):
                info.external_attr = DOS_DIRECTORY
                z.writestr(info, b"")
            else:
                info.external_attr = DOS_ARCHIVE
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, members[name], compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return out.getvalue()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def description(name, version, root=ROOT):
    """The FILE_ID.DIZ of a package: what a DOS file list shows of it."""
    return filled(os.path.join(root, "packaging", "%s.DIZ.in" % name), {"VERSION": version})


def dos_package(dos_exe, version, date, root=ROOT):
    doc = "DOC/%s/" % DOS_NAME
    return zip_of({
        DESCRIPTION: description(DOS_NAME, version, root),
        "APPINFO/%s.LSM" % DOS_NAME: lsm(version, date, root),
        "BIN/%s.EXE" % DOS_NAME: read(dos_exe),
        doc + MANUAL: manual(version, root),
        doc + LICENCE: licence(root),
        "SOURCE/%s/SOURCES.ZIP" % DOS_NAME: source_zip(version, root),
    }, date)


def win_package(win_exe, dos_msvcrt, version, date, root=ROOT):
    return zip_of({
        DESCRIPTION: description(WIN_NAME, version, root),
        "%s.EXE" % WIN_NAME: read(win_exe),
        DOS_MSVCRT: read(dos_msvcrt),
        MANUAL: manual(version, root),
        LICENCE: licence(root),
    }, date)


def package_names():
    return {"dos": DOS_NAME + ".ZIP", "win": WIN_NAME + ".ZIP"}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dos-exe", required=True)
    parser.add_argument("--win-exe", required=True)
    parser.add_argument("--dos-msvcrt", required=True, help="our msvcrt.dll (src/msvcrt) of the mingw build")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    version = project_version()
    date = commit_time()
    names = package_names()
    os.makedirs(args.out, exist_ok=True)
    for kind, data in (("dos", dos_package(args.dos_exe, version, date)),
                       ("win", win_package(args.win_exe, args.dos_msvcrt, version, date))):
        path = os.path.join(args.out, names[kind])
        with open(path, "wb") as f:
            f.write(data)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
