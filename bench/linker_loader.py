"""The dosdigest.exe that the loader benchmarks hold ours against: the commit
before our real-mode loader came in (found from the history of
src/runtime/dos/image.ld), built from `git archive` under
build/bench-linker-loader/, with the linker's built-in loader in front."""
import os
import shutil
import statistics
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STARTS = 20  # starts in a session
# How a start's output begins once the program ran: both loaders' builds
# print this much of the banner alike.
BANNER_START = b"\r\n| windigest / dosdigest 1.0"


def baseline_rev():
    changed = subprocess.run(["git", "log", "-1", "--format=%H", "-S", 'OUTPUT_FORMAT("coff-go32-exe")', "--",
                              "src/runtime/dos/image.ld"], cwd=ROOT, stdout=subprocess.PIPE, check=True,
                             text=True).stdout.strip()
    return changed + "^"


def build_baseline(rev):
    where = os.path.join(ROOT, "build", "bench-linker-loader")
    commit = subprocess.run(["git", "rev-parse", rev], cwd=ROOT, stdout=subprocess.PIPE, check=True,
                            text=True).stdout.strip()
    source = os.path.join(where, commit[:12])
    exe = os.path.join(source, "build", "dos-coff", "dosdigest.exe")
    if not os.path.isfile(exe):
        shutil.rmtree(source, ignore_errors=True)
        os.makedirs(source)
        archive = subprocess.Popen(["git", "archive", commit], cwd=ROOT, stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
        archive.wait()
        subprocess.run(["cmake", "--preset", "dos-coff"], cwd=source, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "dos-coff", "-j8"], cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
    return exe, commit


def programs(exe, baseline_exe=None, rev=None):
    """(name, path) of ours and of the baseline: a given file, or the commit built."""
    if baseline_exe:
        label = baseline_exe
    else:
        baseline_exe, commit = build_baseline(rev or baseline_rev())
        label = "commit %s" % commit[:10]
    return [("our loader", exe), ("linker's loader (%s)" % label, baseline_exe)]


def compare(programs, measure, sessions, decimals):
    """Prints the table's rows: for each setup (host resident, then beside)
    the time a start takes, from sessions of STARTS starts alternating
    between the programs, less the median session with none. measure(exe,
    resident, starts) gives a session's seconds and how many starts printed
    the banner."""
    for resident in (True, False):
        times = {name: [] for name, _ in programs}
        banners = {name: [] for name, _ in programs}
        empty = []
        for _ in range(sessions):
            empty.append(measure(programs[0][1], resident, 0)[0])
            for name, exe in programs:
                seconds, printed = measure(exe, resident, STARTS)
                times[name].append(seconds)
                banners[name].append(printed)
        base = statistics.median(empty)
        for name, _ in programs:
            per_start = (statistics.median(times[name]) - base) / STARTS * 1000
            print("| %s | %s | %.*f | %s |" % ("host resident" if resident else "host beside, not resident",
                                              name, decimals, per_start,
                                              "/".join(str(b) for b in banners[name])))
