#!/usr/bin/env python3
"""The FreeDOS runner itself, with our TAIL.COM (it prints its command tail in
brackets and ends with the tail's last byte): that each run gets exactly its
arguments, its own directory, its own output and errorlevel; that commands
started first report theirs; that a run can be typed by a path of its own;
that a boot which ends elsewhere than at the end of the batch, or never ends,
is reported as such, with the results before that point kept. With --runner
dosbox, the same rows, the run that never ends and a run's environment in the
DOSBox session.

    runner_test.py [--runner freedos|dosbox]    (FreeDOS needs ../shared/dos/freedos)
"""
import argparse
import concurrent.futures
import sys

from tests.harness import dosbox_session as box
from tests.harness import freedos_session as fd
from tests.harness.support import report

Run = fd.Run


def check(name, got, want, problems):
    if got != want:
        problems.append("%s: %r, expected %r" % (name, got, want))


def plain_runs(problems, runner="freedos"):
    """One boot (one DOSBox session) with a start command and rows that
    differ in every result; FreeDOS names the files as DOS stores them,
    DOSBox keeps the host's names."""
    rows = [
        # (run, output, errorlevel, files after)
        (Run([]), b"[]\r\n", 0, {}),
        (Run([b"A"]), b"[ A]\r\n", 65, {}),
        # FreeCOM would take the quote for the start of a string running into
        # a trailing redirection; the runner puts the redirection first.
        (Run([b"#1'000", b"x"]), b"[ #1'000 x]\r\n", ord("x"), {}),
        (Run([b""]), b'[ ""]\r\n', ord('"'), {}),
        (Run([b"~"], {"in.txt": b"kept\r\n", "sub/deep.bin": b"\x00\xff"}), b"[ ~]\r\n", ord("~"),
         {"in.txt": b"kept\r\n", "sub/deep.bin": b"\x00\xff"}),
        # Typed by a path relative to the run's directory C:\T\Rnnn.
        (Run([b"rel"], program=b"..\\..\\TAIL.COM"), b"[ rel]\r\n", ord("l"), {}),
        # The longest command tail that FreeCOM passes unchanged.
        (Run([b"x" * 123 + b"y"]), b"[ " + b"x" * 123 + b"y]\r\n", ord("y"), {}),
        # Left on the screen: no output file, the errorlevel still there.
        (Run([b"B"], screen=True), None, ord("B"), {}),
    ]
    if runner == "dosbox":
        session = box.Session(fd.helper("tail"), "TAIL.COM", start=["TAIL S", "TAIL.COM"])
    else:
        # The third start's tail is one past FreeCOM's: the program is not
        # started (its output file empty, the errorlevel the one before), as
        # the manual says.
        session = fd.Session(fd.helper("tail"), memory="none", start=["TAIL S", "TAIL.COM", "TAIL " + "x" * 125])
        rows = [(run, output, level, {fd.dos_name(n): d for n, d in after.items()})
                for run, output, level, after in rows]
    outcome = session.run([row[0] for row in rows])
    check("problem", outcome.problem, None, problems)
    check("start 0", (outcome.started[0].output, outcome.started[0].errorlevel), (b"[ S]\r\n", ord("S")),
          problems)
    check("start 1", (outcome.started[1].output, outcome.started[1].errorlevel), (b"[]\r\n", 0), problems)
    if runner != "dosbox":
        check("start 2", (outcome.started[2].output, outcome.started[2].errorlevel), (b"", 0), problems)
    for index, ((run, output, level, after), result) in enumerate(zip(rows, outcome.results)):
        check("run %d output" % index, result.output, output, problems)
        check("run %d errorlevel" % index, result.errorlevel, level, problems)
        check("run %d files before" % index, result.before, after, problems)
        check("run %d files after" % index, result.after, after, problems)
    return outcome


def cut_short(problems):
    """QEMU ended by a run before the batch's end: that run and the rest have
    no errorlevel, the runs before keep theirs, and the boot says so."""
    session = fd.Session(fd.helper("tail"), memory="none")
    outcome = session.run([Run([b"1"]), Run([b"Q"], program=b"\\QEXIT.COM"), Run([b"2"])])
    check("status", outcome.status, 2 * ord("Q") + 1, problems)
    if not outcome.problem or "did not get to its end" not in outcome.problem:
        problems.append("problem: %r" % outcome.problem)
    check("errorlevels", [r.errorlevel for r in outcome.results], [ord("1"), None, None], problems)
    check("outputs", [r.output for r in outcome.results], [b"[ 1]\r\n", b"", None], problems)
    return outcome


def hang(problems):
    """A run that never ends: the boot is killed at its timeout, and not tried
    again when the session says so. The timeout leaves room for one stall of
    the BIOS (see freedos_session.boot) before the first run."""
    session = fd.Session(fd.helper("tail"), memory="none", timeout=40, retries=0)
    outcome = session.run([Run([b"0"]), Run([b"HANG"])])
    check("status", outcome.status, None, problems)
    check("boots", outcome.boots.count(";"), 0, problems)
    if not outcome.problem or "did not end within 40 s" not in outcome.problem:
        problems.append("problem: %r" % outcome.problem)
    check("errorlevels", [r.errorlevel for r in outcome.results], [ord("0"), None], problems)
    return outcome


def dosbox_hang(problems):
    """A run that never ends in DOSBox: the session is killed at its
    timeout, said so, and the run before keeps its results."""
    session = box.Session(fd.helper("tail"), "TAIL.COM", timeout=20)
    outcome = session.run([Run([b"0"]), Run([b"HANG"])])
    if not outcome.problem or "did not end within 20 s" not in outcome.problem:
        problems.append("problem: %r" % outcome.problem)
    check("errorlevels", [r.errorlevel for r in outcome.results], [ord("0"), None], problems)
    check("outputs", [r.output for r in outcome.results], [b"[ 0]\r\n", b""], problems)
    return outcome


def dosbox_environment(problems):
    """A run's environment in DOSBox: set for that run, gone for the next."""
    session = box.Session(fd.helper("tail"), "TAIL.COM")
    outcome = session.run([Run([], program=b"set", env={"DIGEST_ROW": "set"}), Run([], program=b"set")])
    said = [r.output or b"" for r in outcome.results]
    if b"DIGEST_ROW=set\r\n" not in said[0]:
        problems.append("the run's SET printed %r" % said[0])
    if b"DIGEST_ROW" in said[1]:
        problems.append("the next run's SET printed %r" % said[1])
    return outcome


def refused(problems):
    """What a batch line cannot carry, and names DOS cannot hold, fail before any boot."""
    session = fd.Session(fd.helper("tail"), memory="none")
    for runs in ([Run([b"50%"])], [Run([b"a>b"])], [Run([b"x" * 62, b"y" * 62])], [Run([], {"long-name.txt": b""})],
                 [Run([], {"a.txt": b"", "A.TXT": b""})]):
        try:
            session.run(runs)
            problems.append("%r was taken" % runs)
        except ValueError:
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runner", choices=["freedos", "dosbox"], default="freedos")
    args = parser.parse_args()
    if args.runner == "dosbox":
        checks = [lambda problems: plain_runs(problems, "dosbox"), dosbox_hang, dosbox_environment]
        checks[0].__name__ = "plain_runs"
    else:
        fd.files_or_skip("FreeDOS runner", "none")
        checks = [plain_runs, cut_short, hang, refused]
    found = {c.__name__: [] for c in checks}
    with concurrent.futures.ThreadPoolExecutor(len(checks)) as pool:
        outcomes = list(pool.map(lambda c: c(found[c.__name__]), checks))
    failed = 0
    for check_, outcome in zip(checks, outcomes):
        problems = found[check_.__name__]
        failed += report(check_.__name__, problems)
        if problems and outcome is not None:
            print("    %s said: %r" % ("DOSBox" if args.runner == "dosbox" else "QEMU", outcome.console))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
