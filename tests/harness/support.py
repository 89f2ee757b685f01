"""What the Python test runners share, beside what the programs print
(expected.py): one check's report line, the output of a run that hashes a
file, a folder's files and their comparison before and after a run, and
files put in place from their bytes or as copies, a row's environment, and
the one way a check says that it cannot run here (skip).
"""
import os
import shutil
import sys

from tests.harness import expected as e


def report(label, problems):
    """Prints one check's outcome and what went wrong; 1 when it failed."""
    print("%s %s" % ("FAIL" if problems else "ok  ", label))
    for line in problems:
        print("    " + line)
    return int(bool(problems))


def hashed(name, data, flavour, size_override=None, hashed_bytes=None):
    """Banner to the time line of a run that hashes a file called name that
    holds data: all of it, or with an override (capped at the size limit) as
    much of it as the override reaches; hashed_bytes when the pass ends early."""
    if size_override is None:
        block, expected_size = e.measured(len(data), flavour), len(data)
    else:
        block, expected_size = e.override(size_override), min(size_override, e.SIZE_LIMIT)
    hashed_bytes = data[:expected_size] if hashed_bytes is None else hashed_bytes
    return e.BANNER + block + e.report(name, hashed_bytes, expected_size)


def files_of(directory, directories=False):
    """Every file under directory by its name relative to it ("/" between
    folders) with its bytes; with directories=True each folder too, as
    "NAME/": None."""
    found = {}
    for root, folders, names in os.walk(directory):
        relative = os.path.relpath(root, directory)
        prefix = "" if relative == "." else relative.replace(os.sep, "/") + "/"
        if directories:
            for name in folders:
                found[prefix + name + "/"] = None
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found[prefix + name] = f.read()
    return found


def _as_bytes(name):
    """A name as bytes: a str of the tables stands for its Latin-1 bytes."""
    if isinstance(name, bytes):
        return name
    try:
        return name.encode("latin-1")
    except UnicodeEncodeError:
        return os.fsencode(name)


def _shown(name):
    return name.decode("latin-1") if isinstance(name, bytes) else name


def folder_problems(before, now, after, same_case=False):
    """A folder after a run, by the rules of the tables: each entry that after
    names holds what it says (bytes; None: absent; or a check of what it
    holds, None when absent, that gives True or what is wrong), every other
    entry is as it was, and no other entry appeared. Names are matched
    without regard to case ("\\" as "/") unless same_case. The folders come
    as files_of gives them, or any map of names to entries."""
    def key(name):
        name = _as_bytes(name).replace(b"\\", b"/")
        return name if same_case else name.lower()

    problems = []
    for name, wanted in after.items():
        path = next((p for p in now if key(p) == key(name)), None)
        got = now[path] if path is not None else None
        if callable(wanted):
            verdict = wanted(got)
            if verdict is not True:
                problems.append("%s: %s (it holds %r)" % (_shown(name), verdict, got))
        elif wanted is None and path is not None:
            problems.append("%s should not exist" % _shown(name))
        elif wanted is not None and got != wanted:
            problems.append("%s holds %r, expected %r" % (_shown(name), got, wanted))
    listed = {key(name) for name in after}
    for path, entry in before.items():
        if key(path) not in listed and now.get(path, "gone") != entry:
            problems.append("%s was changed or removed" % _shown(path))
    for path in set(now) - set(before):
        if key(path) not in listed:
            problems.append("unexpected new %s" % _shown(path))
    return problems


def put(path, what):
    """A file at path (its folders made): what's bytes, or a copy of the file what names."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(what, bytes):
        with open(path, "wb") as f:
            f.write(what)
    else:
        shutil.copyfile(what, path)


def lay_out(directory, files):
    """The files of a row in directory: name -> bytes, "NAME/" a folder (its
    value unused); a str name stands for its Latin-1 bytes."""
    for name, data in files.items():
        path = os.path.join(os.fsencode(directory), _as_bytes(name))
        if path.endswith(b"/"):
            os.makedirs(path, exist_ok=True)
        else:
            put(path, data)


def show(data):
    return [repr(line) for line in data.split(b"\n")]


def run_environment(case):
    """This process's environment with the row's beside it; a CMDLINE of the
    shell that started the tests is no row's."""
    env = {k: v for k, v in os.environ.items() if k != "CMDLINE"}
    env.update(case.env)
    return env


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these checks


def platforms_required():
    """True under CI (CI=true, which CI services set, or DIGEST_REQUIRE_PLATFORMS=1,
    which .ci/run sets): there a check that cannot run is a failure, so that a run
    without the DOS files or an emulator cannot pass with nothing checked."""
    return os.environ.get("CI", "").lower() in ("true", "1") or os.environ.get("DIGEST_REQUIRE_PLATFORMS") == "1"


def skip_part(what, missing):
    """Says that part of a check cannot run here and why; under CI that fails
    the check (exit 1), by hand the check goes on without it."""
    if platforms_required():
        print("FAIL %s: %s (under CI no platform check may be skipped)" % (what, missing))
        sys.exit(1)
    print("SKIPPED %s: %s" % (what, missing))


def skip(what, missing):
    """Ends a check that cannot run here, saying what is missing: "skipped"
    (exit 77) by hand, a failure (exit 1) under CI."""
    skip_part(what, missing)
    sys.exit(SKIPPED)
