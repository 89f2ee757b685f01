#!/usr/bin/env python3
"""windigest.exe when the heap refuses a block, under Wine with the test
build of our MSVCRT.DLL beside it (tests/msvcrt_dll/faults: TEST_MSVCRT_FAIL_MALLOC=N
fails the program's Nth call of malloc): every allocation the program makes
on a run that hashes a file and saves its result, failed in turn. Each such
run must end with exactly "Out of memory" CR LF on standard error and return
code 1, print on standard output no more than the start of what the good run
prints (the saving line may stop short), and leave the folder as it was but
for a result file that is whole (the result text is built before the file is
made). Counting up from 1 until a run succeeds shows how many allocations a
run makes; there must be some.

Then the DLL's own blocks (TEST_MSVCRT_FAIL_OWN=N), refused in turn: the
first ones hold the argument vector, and without them the run ends as the
program's own lack does ("Out of memory", return code 1, nothing printed on
standard output, the folder as it was); a refused stream buffer is done
without, and the run is the good one byte for byte. Opening a stream takes no
block (a fixed table), so no run is left with a made file and no stream.

Last, a disk that takes no byte (TEST_MSVCRT_WRITES_NOTHING=1: each write
succeeds with 0 bytes written, as DOS does on a full disk): the save fails,
no file is left, and the run ends in its own time.

    out_of_memory_test.py --exe windigest.exe --dll msvcrt.dll --prefix WINEPREFIX
"""
import argparse
import os
import subprocess
import sys
import tempfile

from tests.harness import wine_env
from tests.harness.support import files_of, folder_problems, put, report

OUT_OF_MEMORY = b"Out of memory\r\n"
ARGS = ["abc.txt", "out.txt", "#3"]
INPUTS = {"ABC.TXT": b"abc", "KEEP.TXT": b"kept"}
MOST_CALLS = 200  # far more than a run makes: a run that keeps failing is a fault
# More than the DLL's own blocks of a run: the argument vector (its texts, and
# the environment's vector doubling from 16 entries), the two streams' buffers.
OWN_BLOCKS = 40


def folder_of(directory):
    """The run's folder, DOS-like upper-case names, without the program and its DLL."""
    return {name.upper(): data for name, data in files_of(directory).items()
            if name.lower() not in ("windigest.exe", "msvcrt.dll")}


def run(args, failing_call, work, variable="TEST_MSVCRT_FAIL_MALLOC", timeout=60):
    directory = tempfile.mkdtemp(dir=work)
    put(os.path.join(directory, "windigest.exe"), args.exe)
    put(os.path.join(directory, "msvcrt.dll"), args.dll)
    for name, data in INPUTS.items():
        put(os.path.join(directory, name), data)
    result = wine_env.run(args.prefix, os.path.join(directory, "windigest.exe"), ARGS, directory, own_msvcrt=True,
                          more_env={variable: str(failing_call)}, timeout=timeout)
    return result.returncode, result.stdout, result.stderr, folder_of(directory)


def problems_of(failed, good):
    code, stdout, stderr, folder = failed
    _, good_stdout, _, good_folder = good
    problems = []
    if code != 1:
        problems.append("return code %d" % code)
    if stderr != OUT_OF_MEMORY:
        problems.append("standard error %r" % stderr)
    if not good_stdout.startswith(stdout):
        problems.append("standard output is not the start of the good run's: %r" % stdout)
    # The inputs as they were; what else is left, whole as the good run left it.
    whole = {name: (lambda got, data=data: got is None or got == data or "not what the good run left")
             for name, data in good_folder.items() if name not in INPUTS}
    return problems + folder_problems(INPUTS, folder, whole, same_case=True)


def own_block_problems(outcome, good, inputs):
    """A refused block of the DLL's own: the lack of memory at the start, or
    the good run itself; which one it was."""
    code, stdout, stderr, folder = outcome
    if (code, stdout, stderr, folder) == (1, b"", OUT_OF_MEMORY, inputs):
        return "out of memory at the start", []
    if outcome == good:
        return "the good run", []
    return "neither", ["return code %d, standard error %r, standard output %r, files %s"
                       % (code, stderr, stdout, sorted(folder))]


def own_blocks(args, good, work):
    """The DLL's own blocks refused in turn; the number of failed checks."""
    failed, seen = 0, []
    for block in range(1, OWN_BLOCKS + 1):
        kind, problems = own_block_problems(run(args, block, work, "TEST_MSVCRT_FAIL_OWN"), good, INPUTS)
        if block == 1 and kind != "out of memory at the start":
            problems.append("the first block is the argument vector's: its lack must end the run")
        if not seen or seen[-1][0] != kind:
            seen.append([kind, block, block])
        seen[-1][2] = block
        if problems:
            print("FAIL the DLL's own block %d refused" % block)
            for problem in problems:
                print("    " + problem)
        failed += bool(problems)
    print("%s the DLL's own blocks 1 to %d refused in turn: %s" % (
        "FAIL" if failed else "ok  ", OWN_BLOCKS,
        ", ".join("%d-%d %s" % (first, last, kind) for kind, first, last in seen)))
    if not any(kind == "the good run" for kind, _, _ in seen):
        print("FAIL no run with a refused block of the DLL's own got to its end")
        failed += 1
    return failed


def write_taking_nothing(args, good, work):
    """The good run's output but for the saving line's end, no result file."""
    try:
        code, stdout, stderr, folder = run(args, 1, work, "TEST_MSVCRT_WRITES_NOTHING", timeout=30)
    except subprocess.TimeoutExpired:
        return report("a disk that takes no byte", ["the run did not end in 30 s"])
    saved = b"OK !\r\n\r\n"
    want = good[1][:-len(saved)] + b"FAILURE - Result is NOT saved !!!\r\n\r\n"
    problems = [] if good[1].endswith(saved) and stdout == want else ["standard output %r" % stdout]
    if (code, stderr) != (0, b""):
        problems.append("return code %d, standard error %r" % (code, stderr))
    return report("a disk that takes no byte", problems + folder_problems(INPUTS, folder, {}, same_case=True))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    args.exe, args.dll = os.path.abspath(args.exe), os.path.abspath(args.dll)
    with tempfile.TemporaryDirectory(prefix="oom-") as work:
        good = run(args, 0, work)
        if good[0] != 0 or good[2] != b"" or "OUT.TXT" not in good[3]:
            print("FAIL the run without a failing allocation: return code %d, standard error %r, files %s"
                  % (good[0], good[2], sorted(good[3])))
            return 1
        failed = 0
        for call in range(1, MOST_CALLS + 1):
            outcome = run(args, call, work)
            if outcome[0] == 0 and outcome[2] == b"":
                break
            failed += report("allocation %d refused (%d lines printed before)" % (call, outcome[1].count(b"\r\n")),
                             problems_of(outcome, good))
        else:
            print("FAIL the run still failed with allocation %d refused" % MOST_CALLS)
            return 1
        if call == 1:
            print("FAIL no allocation was refused: the test msvcrt.dll did not fail any")
            return 1
        print("%d of %d refused allocations handled wrongly" % (failed, call - 1) if failed
              else "all %d allocations of a run, each refused in turn, end with \"Out of memory\"" % (call - 1))
        failed += own_blocks(args, good, work)
        failed += write_taking_nothing(args, good, work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
