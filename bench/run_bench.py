#!/usr/bin/env python3
"""Whole-process speed of windigest and dosdigest beside openssl md5 and md5sum.

    bench/run-bench [--runs N] [--only NAME,...] [--no-build] [--exe PATH]
    bench/run-bench --scale      sparse 1, 4 and 16 GiB files through "#<bytes>"
    bench/run-bench --huge       a sparse 2^37-byte file through "$2000000000"

The default mode builds the release preset, keeps a 1 GiB random file in the page
cache (build/bench-data/, made once) and times every program on it in rounds
(A B C D ... A B C D ...), so that a slow spell of the machine hits every row of a
round alike; ratios are taken within a round, against the openssl run of that
round. It also runs the read-only builds (digest switched off) to show what the
read path costs, and the engine's Google Benchmark beside `openssl speed`.
Nothing here is a test: it reports figures and goals, it asserts no time.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Wine as windigest.exe's checks set it up: their environment (a 32-bit
# prefix, no debug output) and their session (a fresh prefix, one server).
from tests.harness import wine_env  # noqa: E402
from tests.harness import wine_session  # noqa: E402

RELEASE = os.path.join(ROOT, "build", "release")
MINGW = os.path.join(ROOT, "build", "mingw")
DATA = os.path.join(ROOT, "build", "bench-data")
WINE_PREFIX = os.path.join(ROOT, "build", "wine-bench")

GIB = 1 << 30
MIB = 1 << 20
RANDOM_FILE = "random-1gib.bin"
MEASURER = None  # build/bench-data/measure_child, set up by main

# What the goals ask, as ratios against openssl md5 (whole process, same file).
NATIVE_GOAL = 0.90
WINE_GOAL = 1.00
ENGINE_GOAL = 1.05       # md5_update on 256 KiB over openssl speed, throughput
READ_SHARE_GOAL = 0.05   # read-only run over full run
RSS_GOAL_KIB = 4 * 1024
LINEAR_TOLERANCE = 0.10

OUR_DIGEST = re.compile(rb"\b([0-9A-Fa-f]{4}(?:'[0-9A-Fa-f]{4}){7})\b")
HEX_DIGEST = re.compile(rb"\b([0-9a-fA-F]{32})\b")


def say(text=""):
    print(text, flush=True)


# ---- Building and finding the programs.

def build_release():
    """Builds the release preset; returns the targets that could not be brought up to date."""
    say("building the release preset ...")
    run = subprocess.run(["cmake", "--preset", "release", "-B", RELEASE], cwd=ROOT, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    if run.returncode != 0:
        sys.stdout.write(run.stdout.decode(errors="replace"))
        sys.exit("run-bench: cmake --preset release failed")
    # -k 0: one broken program must not keep the others from their rows.
    run = subprocess.run(["cmake", "--build", RELEASE, "--", "-k", "0"], cwd=ROOT,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode == 0:
        return set()
    failed = [line for line in run.stdout.decode(errors="replace").splitlines() if line.startswith("FAILED")]
    say("warning: the release build failed in part:\n  " + "\n  ".join(failed))
    stale = set()
    for target in ("windigest", "dosdigest", "windigest_read_only", "dosdigest_read_only", "md5_update_bench"):
        alone = subprocess.run(["cmake", "--build", RELEASE, "--target", target], cwd=ROOT,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if alone.returncode != 0:
            stale.add(target)
    return stale


STALE = set()  # targets the last build could not bring up to date: never timed


# Where the build puts each program; find_built searches the tree when it is not there.
USUAL_PLACES = {
    "windigest": "src/platform/win32",
    "windigest.exe": "src/platform/win32",
    "dosdigest": "src/platform/dos",
    "windigest_read_only": "bench/read_only",
    "dosdigest_read_only": "bench/read_only",
    "md5_update_bench": "bench",
}


def find_built(directory, name):
    """The executable of that name under directory, or None. A Windows image
    needs no execute bit (Wine opens it), and the stub step that rewrites
    windigest.exe leaves it without one."""
    if not os.path.isdir(directory) or name in STALE:
        return None

    def runnable(path):
        return os.path.isfile(path) and (name.endswith(".exe") or os.access(path, os.X_OK))

    usual = os.path.join(directory, USUAL_PLACES.get(name, ""), name)
    if runnable(usual):
        return usual
    for root, dirs, files in os.walk(directory):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        if name in files and runnable(os.path.join(root, name)):
            return os.path.join(root, name)
    return None


class Row:
    """One program as the bench runs it: a name, its command, how to read its digest."""

    def __init__(self, name, argv, env=None, ours=True, goal=None, read_only_of=None, note="",
                 file_prefix="", digest=True):
        self.name = name
        self.argv = argv            # argv[0] is an absolute path; the file name is added per run
        self.file_prefix = file_prefix  # put before the file name (dd's "if=")
        self.digest = digest        # False: prints no digest (the read floor)
        self.env = env or os.environ.copy()
        self.ours = ours            # prints the apostrophe-grouped digest text
        self.goal = goal            # ratio against openssl md5, or None
        self.read_only_of = read_only_of
        self.note = note
        self.times = []
        self.ratios = []            # against openssl md5, per round
        self.shares = []            # read-only rows: against the full program, per round
        self.rss_kib = []
        self.digests = set()


def tool(name):
    path = shutil.which(name)
    if path is None:
        sys.exit("run-bench: %s is not installed" % name)
    return path


def program_rows(only, exe_path):
    """Every row of the main mode; rows whose program is not built come back as notes."""
    rows, notes = [], []
    windigest = find_built(RELEASE, "windigest")
    dosdigest = find_built(RELEASE, "dosdigest")
    exe = exe_path or find_built(MINGW, "windigest.exe")
    for name, path, goal in (("windigest", windigest, NATIVE_GOAL), ("dosdigest", dosdigest, NATIVE_GOAL)):
        if path:
            rows.append(Row(name, [path], goal=goal))
        else:
            notes.append("%s: not built%s, row skipped" % (name, " (its build failed)" if name in STALE else ""))
    if exe and shutil.which("wine"):
        rows.append(Row("windigest.exe (Wine)", [tool("wine"), exe], env=wine_env.environment(WINE_PREFIX),
                        goal=WINE_GOAL, note="RSS is Wine's whole process"))
    elif exe:
        notes.append("windigest.exe (Wine): wine is not installed, row skipped")
    else:
        notes.append("windigest.exe (Wine): build/mingw holds no windigest.exe, row skipped")
    rows.append(Row("openssl md5", [tool("openssl"), "md5"], ours=False))
    rows.append(Row("md5sum", [tool("md5sum")], ours=False))
    # The floor of any read path here: the same 256 KiB reads into one buffer and
    # nothing else. Its share is taken against windigest's full run.
    rows.append(Row("dd bs=262144", [tool("dd"), "of=/dev/null", "bs=262144"], ours=False,
                    read_only_of="windigest", file_prefix="if=", digest=False))
    for name in ("windigest", "dosdigest"):
        path = find_built(RELEASE, name + "_read_only")
        if path:
            rows.append(Row(name + " (read only)", [path], read_only_of=name))
        else:
            notes.append("%s (read only): not built%s, row skipped"
                         % (name, " (its build failed)" if name + "_read_only" in STALE else ""))
    if only:
        # openssl md5 is the reference and md5sum the digest check: both always run.
        rows = [r for r in rows if not r.ours or r.name.split(" ")[0] in only or r.read_only_of in only]
    return rows, notes


# ---- One timed run.

def measurer():
    """bench/measure_child.c, built once into DATA (static when the C library allows)."""
    source = os.path.join(ROOT, "bench", "measure_child.c")
    target = os.path.join(DATA, "measure_child")
    if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
        return target
    os.makedirs(DATA, exist_ok=True)
    compiler = shutil.which("cc") or tool("gcc")
    for flags in (["-static"], []):
        run = subprocess.run([compiler, "-O2", *flags, "-o", target, source], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        if run.returncode == 0:
            return target
    sys.stdout.write(run.stdout.decode(errors="replace"))
    sys.exit("run-bench: cannot build bench/measure_child.c")


def run_once(row, extra_args, out_name="run-out.txt"):
    """Runs the row's program once in DATA; returns (seconds, peak RSS in KiB, stdout bytes)."""
    out_path = os.path.join(DATA, out_name)
    err_path = os.path.join(DATA, "run-err.txt")
    report_path = os.path.join(DATA, "run-report.txt")
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    argv = [MEASURER, report_path] + row.argv + extra_args
    pid = os.posix_spawn(argv[0], argv, row.env, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    with open(out_path, "rb") as f:
        output = f.read()
    with open(err_path, "rb") as f:
        err = f.read()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("run-bench: cannot run %s\n%s" % (row.name, err.decode(errors="replace")))
    with open(report_path) as f:
        seconds, rss_kib, code = f.read().split()
    if int(code) != 0:
        sys.exit("run-bench: %s exited with %s\n%s%s" % (row.name, code, output.decode(errors="replace"),
                                                         err.decode(errors="replace")))
    return float(seconds), int(rss_kib), output


def digest_of(row, output):
    found = OUR_DIGEST.search(output) if row.ours else HEX_DIGEST.search(output)
    if not found:
        return None
    return found.group(1).replace(b"'", b"").decode().lower()


# ---- The data file.

def make_random_file():
    os.makedirs(DATA, exist_ok=True)
    path = os.path.join(DATA, RANDOM_FILE)
    if os.path.exists(path) and os.path.getsize(path) == GIB:
        return path
    say("making %s (1 GiB of random bytes, kept for later runs) ..." % os.path.relpath(path, ROOT))
    partial = path + ".part"
    with open(partial, "wb") as f:
        for _ in range(GIB // (8 * MIB)):
            f.write(os.urandom(8 * MIB))
    os.replace(partial, path)
    return path


def warm_page_cache(path):
    """Caches the file the way a file read from disk is cached: dropped from
    the page cache, then read once in order. The kernel's readahead then holds
    it in large folios; left as its writing cached it (or as an earlier run of
    anything left it), it may sit in 4 KiB pages, whose reads cost about 40%
    more and would make every figure depend on the file's history."""
    with open(path, "rb", buffering=0) as f:
        os.fsync(f.fileno())
        os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
        while f.read(8 * MIB):
            pass


# ---- Wine: one server for the whole bench, so Wine's start is paid once.

def start_wine_server(rows):
    """A fresh prefix and its server, which outlives its clients between the
    runs of a round; a server left by an interrupted bench is stopped first."""
    if not any(r.name.startswith("windigest.exe") for r in rows):
        return False
    tool("wineserver")
    say("making the Wine prefix %s ..." % os.path.relpath(WINE_PREFIX, ROOT))
    if wine_session.start(WINE_PREFIX) != 0:
        sys.exit("run-bench: cannot set up Wine in %s" % WINE_PREFIX)
    return True


def stop_wine_server():
    wine_session.stop(WINE_PREFIX)


# ---- Reports.

def median(values):
    return statistics.median(values) if values else float("nan")


def verdict(ok):
    return "met" if ok else "MISSED"


def print_table(header, lines):
    widths = [max(len(str(x)) for x in column) for column in zip(header, *lines)]
    for line in [header] + lines:
        say("  ".join(str(x).ljust(w) for x, w in zip(line, widths)).rstrip())


def main_mode(args):
    rows, notes = program_rows(args.only, args.exe and os.path.abspath(args.exe))
    for note in notes:
        say("note: " + note)
    path = make_random_file()
    warm_page_cache(path)
    os.chdir(DATA)
    name = [os.path.basename(path)]
    wine = start_wine_server(rows)
    try:
        say("warm-up round ...")
        for row in rows:
            run_once(row, [row.file_prefix + name[0]])
        say("%d rounds of %d programs ..." % (args.runs, len(rows)))
        for _ in range(args.runs):
            round_times = {}
            for row in rows:
                seconds, rss, output = run_once(row, [row.file_prefix + name[0]])
                row.times.append(seconds)
                row.rss_kib.append(rss)
                row.digests.add(digest_of(row, output))
                round_times[row.name] = seconds
            for row in rows:
                row.ratios.append(round_times[row.name] / round_times["openssl md5"])
                if row.read_only_of in round_times:
                    row.shares.append(round_times[row.name] / round_times[row.read_only_of])
    finally:
        if wine:
            stop_wine_server()

    reference = next(r for r in rows if r.name == "md5sum").digests
    problems = []
    if len(reference) != 1 or None in reference:
        problems.append("md5sum gave %s" % sorted(map(str, reference)))
    say()
    say("1 GiB random file, page-cached; %d rounds; wall time median; ratio = median of "
        "per-round ratios to openssl md5" % args.runs)
    lines = []
    for row in rows:
        if not row.digest:
            digest_ok = True
        elif row.read_only_of:
            digest_ok = all(d is not None for d in row.digests)
        else:
            digest_ok = row.digests == reference
        if not digest_ok:
            problems.append("%s printed %s, md5sum %s" % (row.name, sorted(map(str, row.digests)),
                                                          sorted(map(str, reference))))
        ratio = median(row.ratios)
        goal = ""
        if row.goal is not None:
            goal = "<= %.2f %s" % (row.goal, verdict(ratio <= row.goal))
        rss = max(row.rss_kib)
        rss_text = "%.2f" % (rss / 1024)
        if row.ours and not row.read_only_of and not row.note:
            rss_text += " " + verdict(rss < RSS_GOAL_KIB)
        lines.append([row.name, "%.3f" % median(row.times), "%.3f" % min(row.times), rss_text,
                      "%.3f" % ratio, goal, "-" if not row.digest else "ok" if digest_ok else "DIFFERS",
                      row.note])
    print_table(["program", "median s", "min s", "peak RSS MiB", "x openssl", "goal", "digest", ""], lines)

    shares = [r for r in rows if r.shares]
    if shares:
        say()
        say("read path: read-only build over the full program, median of per-round ratios "
            "(goal < %.0f%%)" % (READ_SHARE_GOAL * 100))
        for row in shares:
            share = median(row.shares)
            if row.ours:
                say("  %-13s %5.1f%%  %s" % (row.read_only_of, share * 100, verdict(share < READ_SHARE_GOAL)))
            else:
                say("  %-13s %5.1f%%  of windigest's run: the floor, the same reads and nothing else"
                    % (row.name, share * 100))
    if not args.no_engine:
        engine_mode(args)
    for problem in problems:
        say("DIGEST PROBLEM: " + problem)
    return 1 if problems else 0


# ---- The engine beside openssl speed.

def engine_mode(args):
    bench = find_built(RELEASE, "md5_update_bench")
    say()
    if bench is None:
        say("note: md5_update_bench is not built, engine comparison skipped")
        return
    ours, theirs, ratios = [], [], []
    for _ in range(args.engine_runs):
        run = subprocess.run([bench, "--benchmark_filter=md5_update_chunks/262144$", "--benchmark_format=json",
                              "--benchmark_min_time=%g" % args.engine_seconds],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        found = [b for b in json.loads(run.stdout)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
        mine = found[0]["bytes_per_second"]
        run = subprocess.run([tool("openssl"), "speed", "-evp", "md5", "-bytes", "262144", "-seconds",
                              str(max(1, round(args.engine_seconds))), "-mr"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        rates = re.findall(rb"^\+F:\d+:md5:([0-9.]+)", run.stdout, re.M)
        if not rates:
            sys.exit("run-bench: no rate in the output of openssl speed")
        other = float(rates[-1])
        ours.append(mine)
        theirs.append(other)
        ratios.append(mine / other)
    ratio = median(ratios)
    say("engine, 256 KiB chunks, %d alternate runs (median):" % args.engine_runs)
    say("  md5_update       %8.1f MiB/s" % (median(ours) / MIB))
    say("  openssl speed    %8.1f MiB/s" % (median(theirs) / MIB))
    say("  ratio            %8.3f  (goal >= %.2f) %s" % (ratio, ENGINE_GOAL, verdict(ratio >= ENGINE_GOAL)))


# ---- Sparse files through a size override.

def sparse_dir(args):
    """Where the sparse files go: tmpfs reads a hole from the one zero page, with no
    page-cache traffic, so the time per byte stays the same at every size; a disk
    file system fills (and evicts) the page cache with 16 or 128 GiB of zeros."""
    if args.sparse_dir:
        return os.path.abspath(args.sparse_dir)
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK):
        return shm
    return DATA


def sparse_file(directory, size):
    path = os.path.join(directory, "digest-bench-%d-%d.bin" % (os.getpid(), size))
    with open(path, "wb") as f:
        f.truncate(size)
    return path


def native_rows(only):
    rows = []
    for name in ("windigest", "dosdigest"):
        if only and name not in only:
            continue
        path = find_built(RELEASE, name)
        if path:
            rows.append(Row(name, [path]))
        else:
            say("note: %s: not built, row skipped" % name)
    return rows


def md5sum_of(path):
    run = subprocess.run([tool("md5sum"), path], stdout=subprocess.PIPE, check=True)
    return HEX_DIGEST.search(run.stdout).group(1).decode()


def scale_mode(args):
    rows = native_rows(args.only)
    if not rows:
        return 0
    sizes = [GIB, 4 * GIB, 16 * GIB]
    runs = args.runs if args.runs_given else 3
    paths = {}
    problems = []
    os.makedirs(DATA, exist_ok=True)
    os.chdir(DATA)
    directory = sparse_dir(args)
    say("sparse files in %s" % directory)
    try:
        for size in sizes:
            paths[size] = sparse_file(directory, size)
        say("md5sum of each sparse file, for the digest check ...")
        expected = {size: md5sum_of(paths[size]) for size in sizes}
        times = {(row.name, size): [] for row in rows for size in sizes}
        say("%d rounds over 1, 4 and 16 GiB ..." % runs)
        for _ in range(runs):
            for size in sizes:
                for row in rows:
                    seconds, _, output = run_once(row, [paths[size], "#%d" % size])
                    times[(row.name, size)].append(seconds)
                    if digest_of(row, output) != expected[size]:
                        problems.append("%s on %d GiB printed %s, md5sum %s"
                                        % (row.name, size // GIB, digest_of(row, output), expected[size]))
    finally:
        for path in paths.values():
            os.remove(path)
    say()
    say("sparse files through \"#<bytes>\"; median wall time of %d runs" % runs)
    lines = []
    for row in rows:
        t = [median(times[(row.name, size)]) for size in sizes]
        r4, r16 = t[1] / t[0], t[2] / t[0]
        ok = abs(r4 / 4 - 1) <= LINEAR_TOLERANCE and abs(r16 / 16 - 1) <= LINEAR_TOLERANCE
        lines.append([row.name, "%.3f" % t[0], "%.3f" % t[1], "%.3f" % t[2], "%.2f" % r4, "%.2f" % r16,
                      "linear within 10%%: %s" % verdict(ok)])
    print_table(["program", "1 GiB s", "4 GiB s", "16 GiB s", "t4/t1", "t16/t1", ""], lines)
    for problem in problems:
        say("DIGEST PROBLEM: " + problem)
    return 1 if problems else 0


def huge_mode(args):
    rows = native_rows(args.only)
    if not rows:
        return 0
    size = 1 << 37
    directory = sparse_dir(args)
    path = sparse_file(directory, size)
    os.makedirs(DATA, exist_ok=True)
    os.chdir(DATA)
    problems = []
    try:
        say("md5sum of the 2^37-byte sparse file (minutes) ...")
        start = time.perf_counter()
        expected = md5sum_of(path)
        say("  md5sum       %8.1f s  %s" % (time.perf_counter() - start, expected))
        for row in rows:
            seconds, rss, output = run_once(row, [path, "$2000000000"])
            got = digest_of(row, output)
            ok = got == expected
            if not ok:
                problems.append("%s printed %s, md5sum %s" % (row.name, got, expected))
            if b"WARNING" in output:
                problems.append("%s warned about the size:\n%s" % (row.name, output.decode(errors="replace")))
            say("  %-12s %8.1f s  %s  %s  peak RSS %.2f MiB" % (row.name, seconds, got,
                                                              "same" if ok else "DIFFERS", rss / 1024))
    finally:
        os.remove(path)
    for problem in problems:
        say("DIGEST PROBLEM: " + problem)
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--scale", action="store_true", help="sparse 1, 4 and 16 GiB files, time against size")
    mode.add_argument("--huge", action="store_true", help="a sparse 2^37-byte file with $2000000000 (minutes)")
    parser.add_argument("--runs", type=int, help="rounds (default 7; 3 with --scale)")
    parser.add_argument("--only", help="comma-separated program names (windigest, dosdigest, windigest.exe)")
    parser.add_argument("--build-dir", help="the release preset's build tree to build and use "
                        "(default: build/release)")
    parser.add_argument("--exe", help="the windigest.exe to run under Wine (default: build/mingw's)")
    parser.add_argument("--sparse-dir", help="where --scale and --huge put their sparse files "
                        "(default: /dev/shm when writable, else build/bench-data)")
    parser.add_argument("--no-build", action="store_true", help="use what build/release already holds")
    parser.add_argument("--no-engine", action="store_true", help="skip md5_update_bench and openssl speed")
    parser.add_argument("--engine-runs", type=int, default=3)
    parser.add_argument("--engine-seconds", type=float, default=2.0)
    args = parser.parse_args()
    if args.build_dir:
        global RELEASE
        RELEASE = os.path.abspath(args.build_dir)
    args.runs_given = args.runs is not None
    if args.runs is None:
        args.runs = 7
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    args.only = [n.strip() for n in args.only.split(",")] if args.only else []
    global MEASURER
    MEASURER = measurer()
    if not args.no_build:
        STALE.update(build_release())
    if args.scale:
        return scale_mode(args)
    if args.huge:
        return huge_mode(args)
    return main_mode(args)


if __name__ == "__main__":
    sys.exit(main())
