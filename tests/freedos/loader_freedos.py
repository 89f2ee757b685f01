#!/usr/bin/env python3
"""The loader's rows (tests/harness/loader_cases.py) on FreeDOS in QEMU, in
one of the runner's memory setups (HDPMI32 started plainly ends with 0 with
no driver, 1 under HIMEMX, 2 under JEMMEX). Every step's standard output and
return code are checked, as in DOSBox (tests/dos_exe/loader_dosbox.py).

Many rows share a boot: each row gets a directory C:\\Lnn of its own that
stands for its C:\\, and every path of the row - its PATH, its commands, the
folders it starts in, the paths in the lines it must print - is moved there.
A row's steps run one after another, its PATH set first. A row that leaves
a stand-in host resident (FAKEDPMI) ends its boot; a resident HDPMI32 is
unloaded by the row itself, and the next row's first reading of memory
shows any host that stayed. Each boot ends with a copy of the text screen,
so that a failed row whose command FreeCOM itself refused says so.

    loader_freedos.py --exe dosdigest.exe --helpers DIR [--memory jemmex|himemx|none]
                      [--boots 3] [--only NAME]

DIR holds MEMINFO.COM, KEEPMEM.COM, STANDIN.COM and FAKEDPMI.COM (built
from tests/dos_exe/helpers). Rows that need what only DOSBox can do are
listed as skipped with the reason. A row for one memory setup ("setup:jemmex")
runs only there, on a machine of its memory_mib, in boots of that size.
"""
import argparse
import concurrent.futures
import sys

from tests.harness import freedos_session as fd
from tests.harness.support import report
from tests.harness import loader_cases as lc

HOST_MODES = {"none": 0, "himemx": 1, "jemmex": 2}
# What the runner cannot do, by the row's needs.
CANNOT = {
    "dos-version": "FreeDOS cannot be told to report an older DOS version (DOSBox's ver set)",
    "memory-size": "every boot has a machine of 32 MiB (DOSBox's memsize)",
}


def leaves_resident(row):
    return any(step.command.startswith("FAKEDPMI") for step in row.steps)


def root_of(number):
    return "L%02d" % number


def moved(text, root):
    """A text of the row (bytes or str) with C:\\ moved to C:\\root\\."""
    if isinstance(text, bytes):
        return text.replace(b"C:\\", b"C:\\" + root.encode() + b"\\")
    return text.replace("C:\\", "C:\\%s\\" % root)


def runs_of(row, root):
    """The row's runs: PATH set, then each step in its folder (the row's root
    unless the step names another below it)."""
    runs = [fd.Run([b"PATH=" + moved(row.path, root).encode()], program=b"SET", cwd=b"\\" + root.encode())]
    for step in row.steps:
        words = moved(step.command, root).encode().split(b" ")
        folder = "\\" + root + ("\\" + step.cwd if step.cwd else "")
        runs.append(fd.Run(words[1:], program=words[0], cwd=folder.encode()))
    return runs


def files_of(rows, roots, parts):
    beside = {}
    for row, root in zip(rows, roots):
        for name, content in row.files.items():
            beside[root + "\\" + name] = content(parts) if callable(content) else content
        for step in row.steps:  # a folder to start in that holds nothing of the row
            if step.cwd and not any(name.startswith(step.cwd + "\\") for name in row.files):
                beside[root + "\\" + step.cwd + "\\KEEP.DIR"] = b""
    return beside


def shares_of(rows, boots):
    """The rows shared out over the boots, each that leaves a host resident
    last in a boot of its own choosing; a row whose fault would hang the
    machine in a boot of its own, so that a hang names that row alone."""
    alone = [[row] for row in rows if row.boot_alone]
    rows = [row for row in rows if not row.boot_alone]
    staying = [row for row in rows if leaves_resident(row)]
    others = [row for row in rows if not leaves_resident(row)]
    boots = max(1, len(staying), min(boots, len(rows)))
    shares = [others[i::boots] for i in range(boots)]
    for index, row in enumerate(staying):
        shares[index].append(row)
    return [share for share in shares if share] + alone


def freecom_refusals(row, root, refused):
    """What to say of a failed row's commands that FreeCOM itself refused: its
    fault with relative names (freecom_fault.py) looks like a start that
    printed nothing and left the return code as it was."""
    typed = {moved(step.command, root).encode().split(b" ")[0] for step in row.steps}
    return ["FreeCOM said \"Bad command or filename\" for %s: its own fault with relative starts "
            "(tests/freedos/freecom_fault.py), not the loader's" % name.decode("latin-1")
            for name in sorted(typed & set(refused))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--helpers", required=True)
    parser.add_argument("--memory", choices=sorted(fd.MEMORY), default=fd.DEFAULT_MEMORY)
    parser.add_argument("--boots", type=int, default=3, help="boots that share the rows, side by side")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    fd.files_or_skip("the loader's rows on FreeDOS", args.memory, [fd.HOST])
    parts = lc.read_parts(args.exe, fd.shared(fd.HOST), args.helpers)

    rows = []
    for row in lc.ROWS:
        if args.only and row.name not in args.only:
            continue
        cannot = dict(CANNOT, xms="no XMS driver in this setup") if args.memory == "none" else CANNOT
        setups = {need[len("setup:"):] for need in row.needs if need.startswith("setup:")}
        if setups:
            # A row for one setup says the machine's memory as well.
            cannot = {key: why for key, why in cannot.items() if key != "memory-size"}
            if args.memory not in setups:
                continue
        reasons = [cannot[need] for need in sorted(row.needs) if need in cannot]
        if reasons:
            print("skip %s: %s" % (row.name, "; ".join(reasons)))
        else:
            rows.append(row)
    # Rows of one machine size share boots of that size.
    sizes = sorted({row.memory_mib for row in rows})
    shares = [(size, share) for size in sizes
              for share in shares_of([row for row in rows if row.memory_mib == size], args.boots)]
    numbered, number = [], 0
    sizes_of = []
    for size, share in shares:
        numbered.append([(row, root_of(number + i)) for i, row in enumerate(share)])
        sizes_of.append(size)
        number += len(share)

    def boot(share_and_size):
        share, size = share_and_size
        beside = files_of([r for r, _ in share], [root for _, root in share], parts)
        beside["SCREEN.COM"] = fd.helper("screen")
        session = fd.Session(memory=args.memory, beside=beside, memory_mib=size or 32)
        return session.run([run for row, root in share for run in runs_of(row, root)] + [fd.screen_dump_run()])

    with concurrent.futures.ThreadPoolExecutor(min(len(numbered), max(3, args.boots))) as pool:
        outcomes = list(pool.map(boot, zip(numbered, sizes_of)))

    failed = 0
    for share, outcome in zip(numbered, outcomes):
        results = iter(outcome.results)
        refused = fd.refused(outcome.results[-1].after.get("SCREEN.BIN", b"")) if outcome.results else []
        for row, root in share:
            set_path = next(results)
            steps = [next(results) for _ in row.steps]
            problems = lc.step_problems(row, parts, [r.output for r in steps], [r.errorlevel for r in steps],
                                        HOST_MODES[args.memory], lambda text: moved(text, root))
            if set_path.output != b"" or set_path.errorlevel is None:
                problems.insert(0, "SET PATH: printed %r" % set_path.output)
            if problems:
                problems += freecom_refusals(row, root, refused)
            failed += report("%s (in C:\\%s)" % (row.name, root), problems)
        failed += fd.report_boot(len(share), outcome)
    print("%d of %d rows failed (%s)" % (failed, len(rows), args.memory) if failed
          else "all %d rows passed (%s)" % (len(rows), args.memory))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
