#!/usr/bin/env python3
"""Not a test: how close dosdigest.exe, and windigest.exe under HX, read to
the floor on DOS. The floor is READ60.COM (bench/read60.asm, built here with
nasm), a real-mode program that only reads the file with function 3Fh in
60 KiB pieces into a buffer that crosses no 64 KiB line of memory.

In one boot of FreeDOS in QEMU (IDE disk, HDPMI32 -r and HXLDR32 resident,
JEMMEX by default) and in one DOSBox session (cycles=max, the same start),
every program reads the same file (64 MiB on FreeDOS; 256 MiB in DOSBox,
whose floor reads several times faster) once a round, the rounds alternating the
programs' order; the BIOS tick count (SETTICK.COM, 55 ms) is taken between
every two runs, and each program's time is divided by the floor's time of
the same round. The medians, lowest and highest over the rounds are shown
against the goals. Each program's last output is checked for the digest.

    python3 -m bench.dos_reads [--mib 64] [--dosbox-mib 256] [--rounds 10] [--platform freedos,dosbox]
        [--dos NAME=EXE ...] [--win NAME=EXE,DLL ...] [--memory jemmex|himemx|none]

--dos and --win add programs of other builds (a baseline, a variant of the
DLL), each in its own folder; by default the builds of the dos-coff and
mingw presets.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from tests.harness import dosbox_session as box  # noqa: E402
from tests.harness import freedos_session as fd  # noqa: E402

MIB = 1 << 20
HX_FILES = ["HDPMI32.EXE", "DPMILD32.EXE", "DKRNL32.DLL", "HXLDR32.EXE"]
TICKS_A_DAY = 1573040  # the BIOS's count restarts at midnight
TICK_SECONDS = 65536 / 1193182

# The goals, as ratios to the floor of the same round.
GOALS = {"freedos": {"dos": 1.05, "win": 1.10}, "dosbox": {}}


def digest_text(data):
    digits = hashlib.md5(data).hexdigest().upper()
    return "'".join(digits[i:i + 4] for i in range(0, 32, 4)).encode()


class Program:
    """One program of the rounds, in a folder of its own, C:\\Pn: its files
    (DOS name -> path, the program first), its command line with %1 for the
    file, and where its output goes (None for the floor, which prints nothing)."""

    def __init__(self, name, kind, files, index):
        self.name, self.kind, self.files = name, kind, files
        self.folder = "P%d" % index
        self.command = "C:\\%s\\%s %%1" % (self.folder, next(iter(files)))
        self.output = None if kind == "floor" else "C:\\%s\\OUT.TXT" % self.folder


def programs_of(args, reader):
    rows = [("READ60 (floor)", "floor", {"READ60.COM": reader})]
    rows += [(name, "dos", {"DOSDIGST.EXE": exe}) for name, exe in args.dos]
    rows += [(name, "win", {"WINDIGST.EXE": exe, "MSVCRT.DLL": dll}) for name, exe, dll in args.win]
    return [Program(name, kind, files, index) for index, (name, kind, files) in enumerate(rows)]


def round_lines(programs, rounds, drive_file):
    """The batch of the rounds: a tick count before the first run and after
    each; a floor run that fails leaves its mark in FAILS.TXT (which
    FreeCOM makes, empty, whether the condition holds or not)."""
    lines = ["@ECHO OFF", "C:\\SETTICK.COM >>C:\\TICKS.TXT"]
    for r in range(rounds):
        order = programs[r % len(programs):] + programs[:r % len(programs)]
        for program in order:
            command = program.command.replace("%1", drive_file)
            if program.output:
                lines.append(command + " >" + program.output)
            else:
                lines.append(command)
                lines.append("IF ERRORLEVEL 1 ECHO %s>>C:\\FAILS.TXT" % program.folder)
            lines.append("C:\\SETTICK.COM >>C:\\TICKS.TXT")
    return lines, [programs[r % len(programs):] + programs[:r % len(programs)] for r in range(rounds)]


def ratios_of(ticks, orders):
    """Each program's ratio to the floor, per round, from the tick counts."""
    spans = []
    for before, after in zip(ticks, ticks[1:]):
        spans.append((after - before) % TICKS_A_DAY)
    per_round = []
    at = 0
    for order in orders:
        times = {}
        for program in order:
            times[program.name] = spans[at]
            at += 1
        per_round.append(times)
    return per_round


def report(platform, label, programs, per_round, size):
    floor = programs[0].name
    print("%s, %d MiB, %d rounds; ratio to the floor's time in the same round" % (label, size // MIB,
                                                                                 len(per_round)))
    # DOSBox's goal: dosdigest no slower than windigest under HX, in the same round.
    win = next((p.name for p in programs if p.kind == "win"), None)
    print("| program | median s | median ratio | lowest | highest | goal | median to %s |" % win)
    print("|---|---|---|---|---|---|---|")
    for program in programs:
        seconds = [r[program.name] * TICK_SECONDS for r in per_round]
        ratios = [r[program.name] / r[floor] for r in per_round if r[floor]]
        to_win = [r[program.name] / r[win] for r in per_round if win and r[win]]
        goal = GOALS[platform].get(program.kind)
        print("| %s | %.2f | %.3f | %.3f | %.3f | %s | %s |" % (
            program.name, statistics.median(seconds), statistics.median(ratios), min(ratios), max(ratios),
            "<= %.2f" % goal if goal else "", "%.3f" % statistics.median(to_win) if to_win else ""))
    print(flush=True)


def check_outputs(outputs, data):
    digest = digest_text(data)
    for name, output in outputs.items():
        if output is None or digest not in output:
            raise SystemExit("%s: no digest %s in its last output: %r" % (name, digest.decode(), output))


def on_freedos(args, programs, data, settick):
    # The file on a D: of its own: C: is made for small files (2 KiB clusters).
    with tempfile.TemporaryDirectory(prefix="dos-reads-") as work:
        disk = os.path.join(work, "d.img")
        cylinders = -(-(len(data) + 4 * MIB) // fd.CYLINDER)
        image, sectors = fd.partitioned(disk, cylinders)
        fd._mtools("mformat", "-i", image, "-T", str(sectors), "-h", str(fd.HEADS), "-s", str(fd.SECTORS),
                   "-H", str(fd.PARTITION_START), "-v", "BIG", "::")
        big = os.path.join(work, "BIG.BIN")
        with open(big, "wb") as f:
            f.write(data)
        fd._mtools("mcopy", "-i", image, big, "::/BIG.BIN")
        os.remove(big)
        lines, orders = round_lines(programs, args.rounds, "D:\\BIG.BIN")
        beside = {"SETTICK.COM": settick, "BENCH.BAT": ("\r\n".join(lines) + "\r\n").encode()}
        beside.update({"HX/" + name: fd.shared("hx/" + name) for name in HX_FILES})
        for program in programs:
            for name, path in program.files.items():
                beside[program.folder + "/" + name] = path
        session = fd.Session(None, None, args.memory, beside=beside, retries=0,
                             start=[b"set PATH=C:\\HX", b"HDPMI32 -r", b"HXLDR32"],
                             timeout=args.timeout, disk_d=(disk, cylinders), work=os.path.join(work, "boot"))
        outcome = session.run([fd.Run([b"C:\\BENCH.BAT"], program=b"CALL")])
        if outcome.problem:
            raise SystemExit("the boot failed: %s (%s)\nQEMU said: %s" % (outcome.problem, outcome.boots,
                                                                         outcome.console))
        print("     (the boot: %s)" % outcome.boots)
        return read_back(outcome.drive, programs, orders, data)


def read_back(drive, programs, orders, data):
    fails = os.path.join(drive, "FAILS.TXT")
    if os.path.exists(fails) and os.path.getsize(fails):
        with open(fails, "rb") as f:
            raise SystemExit("the floor's read failed: %r" % f.read())
    outputs = {}
    for program in programs[1:]:
        path = os.path.join(drive, program.folder, "OUT.TXT")
        outputs[program.name] = open(path, "rb").read() if os.path.exists(path) else None
    check_outputs(outputs, data)
    with open(os.path.join(drive, "TICKS.TXT"), "rb") as f:
        ticks = [int(line) for line in f.read().split()]
    if len(ticks) != 1 + sum(len(o) for o in orders):
        raise SystemExit("%d tick counts for %d runs" % (len(ticks), sum(len(o) for o in orders)))
    return ratios_of(ticks, orders)


def on_dosbox(args, programs, data, settick):
    with tempfile.TemporaryDirectory(prefix="dos-reads-") as work:
        drive = os.path.join(work, "c")
        os.makedirs(os.path.join(drive, "HX"))
        for name in HX_FILES:
            shutil.copyfile(fd.shared("hx/" + name), os.path.join(drive, "HX", name))
        shutil.copyfile(settick, os.path.join(drive, "SETTICK.COM"))
        for program in programs:
            os.makedirs(os.path.join(drive, program.folder))
            for name, path in program.files.items():
                shutil.copyfile(path, os.path.join(drive, program.folder, name))
        with open(os.path.join(drive, "BIG.BIN"), "wb") as f:
            f.write(data)
        lines, orders = round_lines(programs, args.rounds, "C:\\BIG.BIN")
        start = ["set PATH=C:\\HX", "HDPMI32 -r > NUL", "HXLDR32 > NUL"]
        box.run(work, drive, start + lines[1:], timeout=args.timeout)
        os.remove(os.path.join(drive, "BIG.BIN"))
        return read_back(drive, programs, orders, data)


def named(value, parts):
    name, _, paths = value.partition("=")
    paths = paths.split(",")
    if len(paths) != parts or not all(paths):
        raise argparse.ArgumentTypeError("NAME=%s" % ",".join(["PATH"] * parts))
    return [name] + [os.path.abspath(p) for p in paths]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mib", type=int, default=64, help="the file's size on FreeDOS")
    parser.add_argument("--dosbox-mib", type=int, default=256, help="the file's size in DOSBox")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--platform", default="freedos,dosbox")
    parser.add_argument("--memory", default=fd.DEFAULT_MEMORY, choices=sorted(fd.MEMORY))
    parser.add_argument("--dos", action="append", type=lambda v: named(v, 1), default=[])
    parser.add_argument("--win", action="append", type=lambda v: named(v, 2), default=[])
    parser.add_argument("--timeout", type=int, default=3600)
    args = parser.parse_args()
    if not args.dos:
        args.dos = [["dosdigest.exe", os.path.join(ROOT, "build", "dos-coff", "dosdigest.exe")]]
    if not args.win:
        args.win = [["windigest.exe under HX", os.path.join(ROOT, "build", "mingw", "src", "platform", "win32",
                                                            "windigest.exe"),
                     os.path.join(ROOT, "build", "mingw", "src", "msvcrt", "dll", "msvcrt.dll")]]
    for path in [p for row in args.dos + args.win for p in row[1:]]:
        if not os.path.isfile(path):
            raise SystemExit("dos-reads: no %s (build the dos-coff and mingw presets)" % path)
    fd.files_or_skip("DOS read benchmark", args.memory, ["hx/" + name for name in HX_FILES])

    with tempfile.TemporaryDirectory(prefix="dos-reads-tools-") as tools:
        reader = os.path.join(tools, "READ60.COM")
        subprocess.run(["nasm", "-f", "bin", "-o", reader, os.path.join(ROOT, "bench", "read60.asm")], check=True)
        settick = fd.helper("settick")
        programs = programs_of(args, reader)
        for platform in args.platform.split(","):
            run = {"freedos": on_freedos, "dosbox": on_dosbox}[platform]
            label = {"freedos": "FreeDOS in QEMU (IDE, %s)" % args.memory, "dosbox": "DOSBox (cycles=max)"}
            data = os.urandom((args.mib if platform == "freedos" else args.dosbox_mib) * MIB)
            report(platform, label[platform], programs, run(args, programs, data, settick), len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
