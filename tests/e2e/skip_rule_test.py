"""A check that cannot run here (no DOS files, no emulator): by hand it says
SKIPPED and ends with 77, which CTest counts as skipped; under CI (CI=true, or
DIGEST_REQUIRE_PLATFORMS=1 as .ci/run sets) it says FAIL and ends with 1, so
that a run without a platform cannot pass. Held for the Python checks'
skip() and skip_part() and for the stages' shell function skipped.

    python3 -m tests.e2e.skip_rule_test
"""
import os
import subprocess
import sys

from tests.harness.support import report

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PYTHON_SKIP = "from tests.harness.support import skip; skip('the check', 'no floppy')"
# A part skipped goes on to the rest of the check (here: exit 0 after a line).
PYTHON_PART = "from tests.harness.support import skip_part; skip_part('some rows', 'no host'); print('rest')"
SHELL_SKIP = "source scripts/skipped.sh; skipped 'the stage'; echo rest"

HAND = {"CI": "", "DIGEST_REQUIRE_PLATFORMS": ""}
CI = {"CI": "true", "DIGEST_REQUIRE_PLATFORMS": ""}
SWITCH = {"CI": "", "DIGEST_REQUIRE_PLATFORMS": "1"}
FAILED_CI = b" (under CI no platform check may be skipped)\n"

# name, command, environment, return code, standard output
ROWS = [
    ("skip-by-hand", [sys.executable, "-c", PYTHON_SKIP], HAND, 77, b"SKIPPED the check: no floppy\n"),
    ("skip-with-ci-false", [sys.executable, "-c", PYTHON_SKIP], dict(HAND, CI="false"), 77,
     b"SKIPPED the check: no floppy\n"),
    ("skip-under-ci", [sys.executable, "-c", PYTHON_SKIP], CI, 1, b"FAIL the check: no floppy" + FAILED_CI),
    ("skip-under-the-switch", [sys.executable, "-c", PYTHON_SKIP], SWITCH, 1,
     b"FAIL the check: no floppy" + FAILED_CI),
    ("part-by-hand-goes-on", [sys.executable, "-c", PYTHON_PART], HAND, 0, b"SKIPPED some rows: no host\nrest\n"),
    ("part-under-ci", [sys.executable, "-c", PYTHON_PART], CI, 1, b"FAIL some rows: no host" + FAILED_CI),
    ("stage-by-hand-goes-on", ["bash", "-c", SHELL_SKIP], HAND, 0, b"SKIPPED the stage\nrest\n"),
    ("stage-under-ci", ["bash", "-c", SHELL_SKIP], CI, 1,
     b"FAIL the stage: not run (under CI no platform check may be skipped)\n"),
    ("stage-under-the-switch", ["bash", "-c", SHELL_SKIP], SWITCH, 1,
     b"FAIL the stage: not run (under CI no platform check may be skipped)\n"),
]


def main():
    failed = 0
    for name, command, env, code, output in ROWS:
        run = subprocess.run(command, cwd=ROOT, env=dict(os.environ, **env), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60)
        problems = []
        if run.returncode != code:
            problems.append("return code %d, expected %d" % (run.returncode, code))
        if run.stdout != output:
            problems.append("printed %r,\n    expected %r" % (run.stdout, output))
        failed += report(name, problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
