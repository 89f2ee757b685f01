#!/usr/bin/env python3
"""The runner's memory setups really are what they say: HDPMI32, started
plainly, goes resident and ends with the mode it found as return code -
0 raw with no driver, 1 XMS under HIMEMX, 2 VCPI under JEMMEX (HDPMI.TXT,
section 5). Started a second time in the same boot, with no client run in
between, it finds itself there and ends with 3, printing nothing either time.

    memory_test.py          (needs ../shared/dos: the floppy, HIMEMX, JEMMEX, HDPMI32)
"""
import concurrent.futures
import sys

from tests.harness import freedos_session as fd
from tests.harness.support import report

MODES = {"none": 0, "himemx": 1, "jemmex": 2}
ALREADY_THERE = 3


def main():
    for memory in MODES:
        fd.files_or_skip("memory setups on FreeDOS", memory, [fd.HOST])

    def boot(memory):
        session = fd.Session(fd.shared(fd.HOST), memory=memory)
        return session.run([fd.Run([]), fd.Run([])])

    with concurrent.futures.ThreadPoolExecutor(len(MODES)) as pool:
        outcomes = dict(zip(MODES, pool.map(boot, MODES)))
    failed = 0
    for memory, mode in MODES.items():
        outcome = outcomes[memory]
        got = [(r.output, r.errorlevel) for r in outcome.results]
        want = [(b"", mode), (b"", ALREADY_THERE)]
        problems = [] if got == want else ["HDPMI32 gave %r, expected %r" % (got, want)]
        if outcome.problem:
            problems.append(outcome.problem)
        failed += report("%s (a boot of %s)" % (memory, outcome.boots), problems)
        if problems:
            print("    QEMU said: %r" % outcome.console)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
