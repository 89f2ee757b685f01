"""One headless DOSBox session over a directory mounted as C:, running a batch
of DOS commands, for the checks of dosdigest.exe. Every session runs under a
timeout and is killed outright when it overruns (DOSBox ignores SIGTERM).

The DPMI host is HX's HDPMI32.EXE as dos_files finds it (never from the
network); host_or_skip() ends a check as skipped without it (under CI, failed).
"""
import os
import shutil
import subprocess

from tests.harness import dos_files
from tests.harness.support import SKIPPED
# The commands go into a batch file on C:, since DOSBox's autoexec holds little.
BATCH = "RUN_ALL.BAT"


host_or_skip = dos_files.host_or_skip


def put_host(host, drive, name="HDPMI32.EXE"):
    shutil.copyfile(host, os.path.join(drive, name))


# The name that the packages give the program, 8.3 as DOS wants it.
PROGRAM = "DOSDIGST.EXE"


# DOSBox's memory setups: extra configuration lines, and the return code of the
# DPMI host started plainly there (its mode: 1 XMS, 0 raw).
MEMORY_SETUPS = {
    "default": ([], 1),
    "no-xms-ems": (["[dos]", "xms=false", "ems=false"], 0),
}


def configuration(drive, cycles="max", memory="default", memsize=31):
    return "\n".join(MEMORY_SETUPS[memory][0] + [
        "[sdl]", "fullscreen=false", "output=surface",
        "[dosbox]", "machine=svga_s3", "memsize=%d" % memsize,
        "[cpu]", "core=auto", "cycles=%s" % cycles,
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[serial]", "serial1=disabled", "serial2=disabled",
        "[autoexec]", "mount c \"%s\"" % drive, "c:", "call %s" % BATCH, "exit",
    ]) + "\n"


def run(work, drive, commands, timeout=240, cycles="max", memory="default", memsize=31):
    """Runs the commands (bytes or str lines) in DOSBox; returns DOSBox's own
    output, or raises RuntimeError when the session overran its timeout."""
    lines = [c.decode("latin-1") if isinstance(c, bytes) else c for c in commands]
    with open(os.path.join(drive, BATCH), "w", encoding="latin-1", newline="\r\n") as f:
        f.write("\n".join(["@echo off"] + lines) + "\n")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w", encoding="latin-1", newline="\n") as f:
        f.write(configuration(drive, cycles, memory, memsize))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    box = subprocess.Popen(["dosbox", "-conf", conf, "-exit"], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        said, _ = box.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        box.kill()
        box.communicate()
        raise RuntimeError("DOSBox did not end within %d s" % timeout)
    return said.decode(errors="replace")


def errorlevel_lines(out_name, lowest=0, highest=255):
    """Batch lines that write the exact return code of the previous command to out_name."""
    label = out_name.replace(".", "_").replace("\\", "_")
    lines = []
    for level in range(highest, lowest - 1, -1):
        lines.append("if errorlevel %d goto %s_%d" % (level, label, level))
    lines.append("goto %s_end" % label)
    for level in range(highest, lowest - 1, -1):
        lines += [":%s_%d" % (label, level), "echo %d>%s" % (level, out_name), "goto %s_end" % label]
    lines.append(":%s_end" % label)
    return lines


def read(path):
    with open(path, "rb") as f:
        return f.read()
