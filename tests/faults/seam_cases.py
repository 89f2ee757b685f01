"""Faults at the platform seam, through the stand-ins' switches and staged file
systems: read errors in the pass, result files that cannot be written or
closed, full and read-only file systems, drives with no disk or a
write-protected one, names that are directories or lead
nowhere, the table of file numbers full, the race for the result name, and
dosdigest's start-up failures.
"""
import os

from tests.harness.mounts import fed_fifo, full_tmpfs, read_only, special_file
from tests.faults.table import Case, e, hashed
from tests.harness.cases import OUT_NAMES, PAST_OUT_NAMES
from tools.dos import loader_info  # the buffer sizes

ABC = b"abc"
RESULT_ABC = e.result_text(b"ABC.TXT", ABC)
PASS_DATA = bytes(i % 251 for i in range(600000))  # a prime period: a lost chunk shows

LONG_NAME = b"O" * 120 + b".TXT"  # its oops text is longer than the result text

# What the other program leaves in a file that it makes during the race.
RACER = {"win": b"made by another program\r\n", "dos": b""}


def abc_then(line):
    """A run over abc.txt whose result stage prints line."""
    return lambda flavour: hashed(b"ABC.TXT", ABC, flavour) + line


# Where dosdigest's pass ends for a read error at each offset: at the start
# of the DOS read that failed. The driver's first two reads (8 and 16 KiB)
# come through the stream's 16 KiB buffer, so an error in its second filling
# (20000) leaves 16 KiB and one in the first long read (40000) 32 KiB; later
# reads go 60 KiB at a time.
DOS_HASHED_BEFORE_AS_BUILT = {0: 0, 100: 0, 8192: 0, 20000: 16384, 40000: 32768, 300000: 253952, 599999: 577536}


def dos_read_starts(size, sizes):
    """Where each DOS read starts that dosdigest's stream makes for the
    driver's chunks over a file of that size: a chunk shorter than the
    stream's buffer is served from it, a filling at a time; a longer one goes
    straight to DOS, in pieces of the transfer buffer or, when it is longer
    than that, of the block of long reads; a short piece is the end."""
    transfer, stream_buffer, block = sizes["transfer_buffer"], sizes["dos_stream_buffer"], sizes["dos_read_block"]
    starts, position, buffered, chunk = [], 0, 0, e.FIRST_CHUNK

    def direct(length):
        nonlocal position
        window = block if length > transfer else transfer
        got = 0
        while got < length:
            piece = min(window, length - got)
            starts.append(position)
            done = min(piece, size - position)
            position, got = position + done, got + done
            if done < piece:
                break
        return got

    while position < size or buffered:
        taken = min(buffered, chunk)
        buffered -= taken
        if chunk - taken >= stream_buffer:
            direct(chunk - taken)
        elif chunk - taken:
            buffered = max(0, direct(stream_buffer) - (chunk - taken))
        chunk = min(2 * chunk, e.LONGEST_CHUNK)
    return starts


def dos_hashed_before(sizes):
    starts = dos_read_starts(len(PASS_DATA), sizes)
    return {offset: max(s for s in starts if s <= offset) for offset in DOS_HASHED_BEFORE_AS_BUILT}


# The plan above holds the figures as built; the build with small sizes
# (DIGEST_SIZES=small in its tests' environment) takes its own from it.
assert dos_hashed_before(loader_info.sizes()) == DOS_HASHED_BEFORE_AS_BUILT, dos_hashed_before(loader_info.sizes())
DOS_HASHED_BEFORE = dos_hashed_before(loader_info.sizes(os.environ.get("DIGEST_SIZES") == "small"))


def read_error_cases():
    rows = []
    for offset in sorted(DOS_HASHED_BEFORE):
        # windigest's stand-in delivers every byte before the error.
        hashed_before = {"win": offset, "dos": DOS_HASHED_BEFORE[offset]}
        rows.append(Case("read-error-at-%d" % offset, [b"data.bin", b"out.txt"],
                         lambda flavour, before=hashed_before: (
                             hashed(b"DATA.BIN", PASS_DATA, flavour, hashed_bytes=PASS_DATA[:before[flavour]])
                             + e.writing(b"OUT.TXT")),
                         files={"data.bin": PASS_DATA},
                         after=lambda flavour, before=hashed_before: {
                             "OUT.TXT": e.result_text(b"DATA.BIN", PASS_DATA[:before[flavour]])},
                         env={"win": {"WINDIGEST_FAULT_READ_AT": str(offset)},
                              "dos": {"DOSDIGEST_FAULT_READ_ERROR_AT": str(offset)}}))
    return rows


def result_file_cases():
    failure = abc_then(e.writing(b"OUT.TXT", None, e.FAILURE))
    full = full_tmpfs("full")
    return [
        # Each stream takes 10 bytes; DOS's disk has room for 10.
        Case("result-short-write", [b"abc.txt", b"out.txt"], failure, files={"abc.txt": ABC},
             env={"win": {"WINDIGEST_FAULT_WRITE_LIMIT": "10"}, "dos": {"DOSDIGEST_FAULT_DISK_FREE": "10"}},
             after={"OUT.TXT": None}),
        # windigest's close loses the buffered bytes; DOS's writes them, then
        # reports the close failed: either way the save is not vouched for,
        # and the file the program made is deleted.
        Case("result-close-fails", [b"abc.txt", b"out.txt"], failure, files={"abc.txt": ABC},
             env={"win": {"WINDIGEST_FAULT_CLOSE": "1"}, "dos": {"DOSDIGEST_FAULT_CLOSE": "1"}},
             after={"OUT.TXT": None}),
        Case("result-disk-full", [b"abc.txt", b"out.txt"], failure, files={"abc.txt": ABC},
             env={"win": {"WINDIGEST_FAULT_DISK_FULL": "1"}, "dos": {"DOSDIGEST_FAULT_DISK_FREE": "0"}},
             after={"OUT.TXT": None}),
        # An msvcrt whose fclose hides the failed write of its buffer: the
        # flush before the close still tells.
        Case("result-disk-full-close-says-ok", [b"abc.txt", b"out.txt"], failure, files={"abc.txt": ABC},
             flavours=("win",),
             env={"win": {"WINDIGEST_FAULT_DISK_FULL": "1", "WINDIGEST_FAULT_CLOSE_HIDES_FAILURE": "1"}},
             after={"OUT.TXT": None}),
        # The file is made, its stream is not: the new file is deleted.
        Case("result-stream-not-made", [b"abc.txt", b"out.txt"], failure, flavours=("win",),
             files={"abc.txt": ABC}, env={"win": {"WINDIGEST_FAULT_FDOPEN": "1"}}, after={"OUT.TXT": None}),
        Case("result-on-full-tmpfs", [b"abc.txt", b"full/out.txt"],
             abc_then(e.writing(b"FULL/OUT.TXT", None, e.FAILURE)),
             files={"abc.txt": ABC}, setup=full, after={"FULL/OUT.TXT": None}),
        Case("result-on-full-tmpfs-name-taken", [b"abc.txt", b"full/filler"],
             abc_then(e.writing(b"FULL/FILLER", b"FULL/FILLES", e.FAILURE)),
             files={"abc.txt": ABC}, setup=full, after={"FULL/FILLES": None}),
        Case("result-missing-directory", [b"abc.txt", b"nodir/out.txt"],
             abc_then(e.writing(b"NODIR/OUT.TXT", None, e.FAILURE)), files={"abc.txt": ABC}),
        Case("result-read-only-directory", [b"abc.txt", b"ro/out.txt"],
             abc_then(e.writing(b"RO/OUT.TXT", None, e.FAILURE)),
             files={"abc.txt": ABC, "ro/": b""}, setup=read_only("ro")),
        Case("result-read-only-directory-name-taken", [b"abc.txt", b"ro/out.txt"],
             abc_then(e.writing(b"RO/OUT.TXT", b"RO/OUU.TXT", e.FAILURE)),
             files={"abc.txt": ABC, "ro/out.txt": b"keep\r\n"}, setup=read_only("ro")),
        # An existing directory: windigest's exclusive create finds the name
        # taken and moves on; DOS refuses the create itself.
        Case("result-name-is-a-directory", [b"abc.txt", b"outdir"],
             lambda flavour: hashed(b"ABC.TXT", ABC, flavour) + (
                 e.writing(b"OUTDIR", b"OUTDIS") if flavour == "win" else e.writing(b"OUTDIR", None, e.FAILURE)),
             files={"abc.txt": ABC, "outdir/": b""},
             after=lambda flavour: {"OUTDIS": RESULT_ABC if flavour == "win" else None}),
        Case("input-is-a-directory", [b"indir", b"out.txt"],
             lambda flavour: e.BANNER + e.open_failure(b"INDIR"), files={"indir/": b""}),
        # Every file number is open before the driver runs: free_file_number
        # gives 0 and the result cannot be opened.
        Case("result-no-free-file-number", [b"abc.txt", b"out.txt"], failure, flavours=("win",),
             files={"abc.txt": ABC}, staged=True),
        # DOS's handle table (FILES=20) runs out long before the 255 numbers:
        # with every handle taken the input cannot be opened.
        Case("no-free-dos-handle", [b"abc.txt", b"out.txt"],
             lambda flavour: e.BANNER + e.open_failure(b"ABC.TXT"), flavours=("dos",),
             files={"abc.txt": ABC}, staged=True),
    ]


# Special files, as windigest.exe meets them under Wine (measured there): an
# input that is a FIFO with no writer or a device opens at once and measures
# 0 bytes; a socket or /dev/tty (no controlling terminal) cannot be opened.
# As a result name each one counts as taken. dosdigest's stand-in does the
# same: DOS has none of them, and the open must not wait.
SPECIAL_FILES = [
    # row part, name, kind, the input's lines after the banner
    ("fifo", "fifo", "fifo", lambda flavour: e.measured(0, flavour)),
    ("socket", "sock", "socket", lambda flavour: e.open_failure(b"SOCK")),
    ("null-device", "null", "/dev/null", lambda flavour: e.measured(0, flavour)),
    ("terminal", "tty", "/dev/tty", lambda flavour: e.open_failure(b"TTY")),
]
FED = bytes(i % 251 for i in range(262144))


# Drives that meet a critical error: one with no disk, one with a
# write-protected disk (the stand-ins' disk there holds the current
# directory's files). Each program asks that such an error fail the call
# (dosdigest's interrupt 24h handler, windigest's SetErrorMode); without it the
# stand-ins stop the run with 255, as the DPMI host under DOS does.
DRIVE_SWITCHES = {"empty": ("EMPTY_DRIVE", "an-empty"), "protected": ("PROTECTED_DRIVE", "a-protected")}
DRIVE_ROWS = [
    # drive, arguments, expected output, files after
    ("empty", [b"b:x.bin"], lambda flavour: e.BANNER + e.open_failure(b"B:X.BIN"), {}),
    ("empty", [b"abc.txt", b"b:out.txt"], abc_then(e.writing(b"B:OUT.TXT", None, e.FAILURE)), {"OUT.TXT": None}),
    ("protected", [b"b:abc.txt"], lambda flavour: hashed(b"B:ABC.TXT", ABC, flavour), {}),
    ("protected", [b"abc.txt", b"b:out.txt"], abc_then(e.writing(b"B:OUT.TXT", None, e.FAILURE)),
     {"OUT.TXT": None}),
]


def drive_cases():
    rows = []
    for drive, args, stdout, after in DRIVE_ROWS:
        switch, words = DRIVE_SWITCHES[drive]
        role = "result" if len(args) > 1 else "input"
        rows.append(Case("%s-on-%s-drive" % (role, words), args, stdout, files={"abc.txt": ABC}, after=after,
                         env={"win": {"WINDIGEST_FAULT_" + switch: "B"}, "dos": {"DOSDIGEST_FAULT_" + switch: "b"}}))
    return rows


def special_file_cases():
    rows = []
    for part, name, kind, lines in SPECIAL_FILES:
        upper = name.upper().encode()
        next_name = upper[:-1] + bytes([upper[-1] + 1])

        def as_input(flavour, lines=lines):
            return e.BANNER + lines(flavour)
        rows.append(Case("input-is-a-%s" % part, [name.encode(), b"out.txt"], as_input, setup=special_file(name, kind),
                         timeout=10))
        rows.append(Case("result-name-is-a-%s" % part, [b"abc.txt", name.encode()],
                         abc_then(e.writing(upper, next_name)), files={"abc.txt": ABC},
                         setup=special_file(name, kind), after={next_name: RESULT_ABC}, timeout=10))
    # Fed 64 KiB every half second: DOS returns a short read only at the end of
    # a file, so the pass hashes every byte up to the override.
    rows.append(Case("input-is-a-slow-fifo", [b"pipe.bin", b"#262144"],
                     lambda flavour: hashed(b"PIPE.BIN", FED, flavour, size_override=len(FED)),
                     setup=fed_fifo("pipe.bin", FED), timeout=20))
    return rows


def sparse(name, size):
    """A setup: a sparse file of that size at name."""
    def setup(directory):
        with open(os.path.join(directory, name), "wb") as f:
            f.truncate(size)
        return lambda: None
    return setup


# Past 4 GiB, with an msvcrt whose ftell gives positions modulo 2^32 as
# Wine's does (4 GiB + 1 byte reads as 1): refused as any size from 2 GiB on.
PAST_4GIB = [("b4g1.bin", (1 << 32) + 1), ("b5g5.bin", 5 * (1 << 30) + 5)]


def past_4gib_cases():
    return [Case("input-of-%d-bytes-ftell-wraps" % size, [name.encode()],
                 lambda flavour: e.BANNER + e.measured(0, flavour), flavours=("win",),
                 env={"win": {"WINDIGEST_FAULT_FTELL_WRAPS": "1"}}, setup=sparse(name, size))
            for name, size in PAST_4GIB]


def race_cases():
    raced_first = {"win": {"WINDIGEST_FAULT_RACE": "1"}, "dos": {"DOSDIGEST_FAULT_RACE": "OUT.TXT"}}
    raced_second = {"win": {"WINDIGEST_FAULT_RACE": "1"}, "dos": {"DOSDIGEST_FAULT_RACE": "OUU.TXT"}}
    return [
        # The name is free at the test open and taken at the create: the next
        # name is tried, and the file that appeared keeps what its maker wrote.
        Case("race-for-the-result-name", [b"abc.txt", b"out.txt"],
             abc_then(e.writing(b"OUT.TXT", b"OUU.TXT")), files={"abc.txt": ABC}, env=raced_first,
             after=lambda flavour: {"OUT.TXT": RACER[flavour], "OUU.TXT": RESULT_ABC}),
        Case("race-for-the-second-name", [b"abc.txt", b"out.txt"],
             abc_then(e.writing(b"OUT.TXT", b"OUV.TXT")), files={"abc.txt": ABC, "out.txt": b"first\r\n"},
             env=raced_second,
             after=lambda flavour: {"OUU.TXT": RACER[flavour], "OUV.TXT": RESULT_ABC}),
        # Every one of the 20 names is taken at its create.
        Case("race-for-every-name", [b"abc.txt", b"out.txt"],
             abc_then(e.writing(b"OUT.TXT", None, e.INCREMENT_FAILED)), flavours=("win",),
             files={"abc.txt": ABC}, env={"win": {"WINDIGEST_FAULT_RACE": "25"}},
             after=dict({name: RACER["win"] for name in OUT_NAMES}, **{PAST_OUT_NAMES: None})),
    ]


def output_cases():
    """Standard output that fails: the run goes on and saves its result."""
    whole = abc_then(e.writing(b"OUT.TXT"))
    saved = {"OUT.TXT": RESULT_ABC}
    first_100 = lambda flavour: whole(flavour)[:100]
    return [
        Case("standard-output-fails-after-100-bytes", [b"abc.txt", b"out.txt"], first_100, flavours=("win",),
             files={"abc.txt": ABC}, env={"win": {"WINDIGEST_FAULT_OUTPUT_FAILS_AFTER": "100"}}, after=saved),
        Case("standard-output-stalls-after-100-bytes", [b"abc.txt", b"out.txt"], first_100, flavours=("win",),
             files={"abc.txt": ABC}, env={"win": {"WINDIGEST_FAULT_OUTPUT_STALLS_AFTER": "100"}}, after=saved),
        Case("standard-output-one-byte-a-call", [b"abc.txt", b"out.txt"], whole, flavours=("win",),
             files={"abc.txt": ABC}, env={"win": {"WINDIGEST_OUTPUT_CALL_LIMIT": "1"}}, after=saved),
        Case("standard-output-on-a-full-device", [b"abc.txt", b"out.txt"], lambda flavour: b"",
             files={"abc.txt": ABC}, stdout_to="/dev/full", after=saved),
        # With descriptor 1 closed the files that the run opens could take it:
        # console output must never land in them. Here the oops text is
        # printed while the result file is open, and is longer than the result.
        Case("standard-output-closed", [b"abc.txt", LONG_NAME], lambda flavour: b"",
             files={"abc.txt": ABC, LONG_NAME: b"taken\r\n"}, stdout_to="closed",
             after={LONG_NAME[:-5] + b"P.TXT": RESULT_ABC}),
    ]


def start_up_cases():
    selector = b"Cannot allocate selector for conventional memory; exiting\r\n"
    memory = b"No memory to gather arguments\r\n"
    nothing = lambda flavour: b""
    return [
        Case("no-free-descriptor", [b"abc.txt"], nothing, flavours=("dos",), files={"abc.txt": ABC},
             env={"dos": {"DOSDIGEST_FAULT_NO_SELECTOR": "1"}}, stderr=selector, returncode=107),
        Case("segment-limit-refused", [b"abc.txt"], nothing, flavours=("dos",), files={"abc.txt": ABC},
             env={"dos": {"DOSDIGEST_FAULT_SEGMENT_LIMIT": "1"}}, stderr=selector, returncode=107),
        Case("no-memory-for-arguments", [b"abc.txt", b"out.txt"], nothing, flavours=("dos",),
             files={"abc.txt": ABC}, env={"dos": {"DOSDIGEST_FAULT_MEMORY_LIMIT": "0"}},
             stderr=memory, returncode=1),
    ]


# Gathering two arguments takes 320 bytes at its peak: 16 entries of 12 bytes,
# the first 64 bytes of their pool and 64 for the argument being split.
ARGUMENT_MEMORY = 320


def memory_cases():
    """However little memory the DOS host has, the run either ends at the start-up
    with its message (less than the arguments take) or goes through (the
    streams do without their buffers)."""
    memory = b"No memory to gather arguments\r\n"
    rows = []
    for limit in (0, 200, ARGUMENT_MEMORY - 1, ARGUMENT_MEMORY, 8300, 65536):
        if limit < ARGUMENT_MEMORY:
            outcome = dict(stdout=lambda flavour: b"", stderr=memory, returncode=1, after={"OUT.TXT": None})
        else:
            outcome = dict(stdout=abc_then(e.writing(b"OUT.TXT")), after={"OUT.TXT": RESULT_ABC})
        rows.append(Case("memory-limit-%d" % limit, [b"abc.txt", b"out.txt"], flavours=("dos",),
                         files={"abc.txt": ABC}, env={"dos": {"DOSDIGEST_FAULT_MEMORY_LIMIT": str(limit)}},
                         **outcome))
    return rows


CASES = (read_error_cases() + result_file_cases() + drive_cases() + special_file_cases() + past_4gib_cases()
         + race_cases() + output_cases() + start_up_cases() + memory_cases())
