"""Hostile command lines: many arguments, huge ones, overrides far past their
28-character window, names of high and control bytes, a megabyte of CMDLINE
and response files that name themselves. Each must give the lines that the
argument rules give, never a crash or a hang.
"""
from tests.faults.table import BOTH, Case, e, hashed

DATA = bytes(i % 251 for i in range(5000))
RESULT = e.result_text(b"DATA.BIN", DATA)
HIGH = bytes(range(128, 256))


def banner_then(text):
    return lambda flavour: e.BANNER + text


def data_run(line=b"", **override):
    return lambda flavour: hashed(b"DATA.BIN", DATA, flavour, **override) + line


def count_cases():
    too_many = banner_then(e.fatal_arguments(b"Too many"))
    return [
        # The scan stops after 255 arguments; 255 or more are too many.
        Case("255-arguments", [b"data.bin"] * 255, too_many, files={"data.bin": DATA}),
        Case("300-arguments", [b"x"] * 300, too_many),
        Case("100000-arguments", [b"a"] * 100000, too_many),
        # Ignored arguments (a first byte below "#") still count.
        Case("ignored-arguments-count", [b"\x1b[31m", b"data.bin", b"out.txt", b"\x7f"], too_many,
             files={"data.bin": DATA}),
    ]


def pattern_cases():
    # A pattern of many stars against a long name that it cannot match: no
    # match, so the pattern itself is the input name.
    stars = b"*a" * 12 + b"*b"
    return [
        Case("pattern-of-many-stars", [stars], banner_then(e.open_failure(stars.upper())),
             files={"a" * 60: DATA, "aaaaaaaa.aaa": DATA}, timeout=5),
    ]


def size_cases():
    long_a = b"a" * 100000
    # DOS takes a name whose whole form ("C:\" and the name) fits 127
    # characters; the DOS side's own room for a name is 512 bytes (511 and
    # its terminator), far past that.
    fits, too_long = b"n" * 124, b"n" * 125
    deep = b"d" * 200 + b"/" + b"e" * 200 + b"/"
    return [
        Case("input-name-of-124-characters", [fits], lambda flavour: hashed(fits.upper(), DATA, flavour),
             files={fits: DATA}),
        Case("input-name-of-125-characters", [too_long],
             lambda flavour: (hashed(too_long.upper(), DATA, flavour) if flavour == "win"
                                   else e.BANNER + e.open_failure(too_long.upper())),
             files={too_long: DATA}),
        Case("input-name-of-511-characters", [deep + b"f" * 109],
             lambda flavour: (hashed((deep + b"f" * 109).upper(), DATA, flavour) if flavour == "win"
                                   else e.BANNER + e.open_failure((deep + b"f" * 109).upper())),
             flavours=("dos",), files={deep + b"f" * 109: DATA}),
        Case("input-name-of-512-characters", [deep + b"f" * 110],
             banner_then(e.open_failure((deep + b"f" * 110).upper())), flavours=("dos",),
             files={deep + b"f" * 110: DATA}),
        Case("100000-character-input-name", [long_a], banner_then(e.open_failure(long_a.upper()))),
        Case("100000-character-output-name", [b"data.bin", long_a],
             data_run(e.writing(long_a.upper(), None, e.FAILURE)), files={"data.bin": DATA}),
        # Only the first 28 characters of an override are read.
        Case("10000-character-override-saturates", [b"data.bin", b"#" + b"1" * 9999],
             data_run(size_override=e.SIZE_LIMIT), files={"data.bin": DATA}),
        Case("10000-character-override-of-zeros", [b"data.bin", b"$" + b"0" * 9990 + b"ff"],
             data_run(), files={"data.bin": DATA}),
        Case("10000-character-override-window", [b"data.bin", b"#" + b"0" * 20 + b"1000" + b"9" * 9975],
             data_run(size_override=1000999), files={"data.bin": DATA}),
        Case("10000-character-negative-override", [b"data.bin", b"#-1" + b"'" * 9997],
             data_run(size_override=e.SIZE_LIMIT), files={"data.bin": DATA}),
    ]


def byte_cases():
    high_result = e.result_text(HIGH, DATA)
    low_half, high_half = HIGH[:64], HIGH[64:]
    # 128 bytes are more than DOS takes in a name (its whole form, "C:\" and
    # the name, must fit 127 characters): dosdigest's opens fail there, and
    # the two halves show the bytes in names that DOS takes.
    return [
        Case("name-of-bytes-128-to-255", [HIGH, b"\xe9t\xe9.txt"],
             lambda flavour: (hashed(HIGH, DATA, flavour) + e.writing(b"\xe9T\xe9.TXT") if flavour == "win"
                                   else e.BANNER + e.open_failure(HIGH)),
             files={HIGH: DATA}, after=lambda flavour: {b"\xe9T\xe9.TXT": high_result if flavour == "win" else None}),
        Case("output-name-of-bytes-128-to-255", [b"data.bin", HIGH],
             files={"data.bin": DATA},
             stdout=lambda flavour: hashed(b"DATA.BIN", DATA, flavour) + (
                 e.writing(HIGH) if flavour == "win" else e.writing(HIGH, None, e.FAILURE)),
             after=lambda flavour: {HIGH: RESULT if flavour == "win" else None}),
        Case("names-of-bytes-128-to-191-and-192-to-255", [low_half, high_half],
             lambda flavour: hashed(low_half, DATA, flavour) + e.writing(high_half),
             files={low_half: DATA}, after={high_half: e.result_text(low_half, DATA)}),
        # Control bytes inside names: dosdigest opens such a file; Windows
        # refuses the name, so windigest cannot.
        Case("name-with-control-bytes", [b"da\x01\x07\x1bta.bin"],
             lambda flavour: (hashed(b"DA\x01\x07\x1bTA.BIN", DATA, flavour) if flavour == "dos"
                                   else e.BANNER + e.open_failure(b"DA\x01\x07\x1bTA.BIN")),
             files={b"da\x01\x07\x1bta.bin": DATA}),
        Case("output-name-with-control-bytes", [b"data.bin", b"o\x02ut.txt"],
             lambda flavour: hashed(b"DATA.BIN", DATA, flavour) + (
                 e.writing(b"O\x02UT.TXT") if flavour == "dos" else e.writing(b"O\x02UT.TXT", None, e.FAILURE)),
             files={"data.bin": DATA},
             after=lambda flavour: {b"O\x02UT.TXT": RESULT if flavour == "dos" else None}),
    ]


def dos_line_cases():
    # A megabyte of command line reaches dosdigest through CMDLINE; the scan
    # ends at the empty argument, so only the first name counts.
    megabyte = [b"data.bin", b""] + [b"m" * 120000] * 9
    return [
        Case("cmdline-of-1-mb", megabyte, data_run(), flavours=BOTH, files={"data.bin": DATA}),
        Case("cmdline-of-1-mb-in-many-arguments", [b"a" * 99] * 10600, banner_then(e.fatal_arguments(b"Too many")),
             flavours=BOTH),
        # A CMDLINE that a parent shell left beside a tail that holds the whole
        # line is not this program's command line.
        Case("cmdline-left-by-a-parent-shell", [b"data.bin"], data_run(), flavours=("dos",),
             files={"data.bin": DATA, "other.txt": b"other"}, env={"dos": {"CMDLINE": "DOSDIGEST.EXE OTHER.TXT"}}),
    ]


def response_file_cases():
    dos = ("dos",)
    self_named = e.writing(b"@SELF.RSP")
    return [
        # A file that names itself is not read again: the argument stays,
        # and here it is the output name.
        Case("response-file-names-itself", [b"@self.rsp"], data_run(self_named), flavours=dos,
             files={"data.bin": DATA, "self.rsp": b"data.bin @self.rsp\r\n"}, after={"@SELF.RSP": RESULT}),
        Case("response-file-cycle-of-two", [b"@one.rsp"], data_run(e.writing(b"@ONE.RSP")), flavours=dos,
             files={"data.bin": DATA, "one.rsp": b"@two.rsp", "two.rsp": b"data.bin @one.rsp"},
             after={"@ONE.RSP": RESULT}),
        # Spelt in sixteen ways, one file escapes the check for a file being
        # read; the reads stop at their bound in all, long before memory runs
        # out, and what is left is far more than three arguments.
        Case("response-file-cycle-multiplied", [b"@a.rsp"], banner_then(e.fatal_arguments(b"Too many")),
             flavours=dos,
             files={"a.rsp": b" ".join(b"@." + b"/" * i + b"a.rsp" for i in range(16))},
             env={"dos": {"DOSDIGEST_FAULT_MEMORY_LIMIT": str(16 << 20)}}),
        # Two "..." levels: each file that the pattern names is one argument.
        Case("pattern-with-two-any-levels", [b"...\\...\\x.bin"],
             lambda flavour: hashed(b"SUB\\X.BIN", DATA, flavour), flavours=dos,
             files={"sub/x.bin": DATA}),
        # A response file that cannot be read gives what came before the error:
        # here nothing, so the command line has no arguments.
        Case("response-file-read-error", [b"@list.rsp"], banner_then(e.fatal_arguments(b"No")), flavours=dos,
             files={"data.bin": DATA, "list.rsp": b"data.bin out.txt"},
             env={"dos": {"DOSDIGEST_FAULT_READ_ERROR_AT": "0"}}),
        # Nesting has no limit of its own: 40 files deep, the last one names the input.
        Case("response-files-nested-40-deep", [b"@r0"], data_run(), flavours=dos,
             files=dict({"r%d" % i: b"@r%d" % (i + 1) for i in range(39)}, r39=b"data.bin", **{"data.bin": DATA})),
    ]


def argument_vector_cases():
    """The argument vector never names a file the user did not name."""
    # A device read to its end fills memory: with 16 MiB the fault ends at
    # "No memory to gather arguments" at once, not with the host's memory.
    small = {"dos": {"DOSDIGEST_FAULT_MEMORY_LIMIT": str(16 << 20)}}
    # A parent's CMDLINE beside a full tail, through a shell that sets none
    # of its own (as DOSBox's): the tail is this command's line.
    stale = {"dos": {"CMDLINE": "DOSDIGST OTHER.TXT", "DOSDIGEST_SHELL_NO_CMDLINE": "1"}}
    stale_files = {"data.bin": DATA, "other.txt": b"other"}
    grouped = DATA[:1000]
    saved_grouped = e.result_text(b"DATA.BIN", grouped)
    dos_only_after = lambda name, text: (lambda flavour: {name: text if flavour == "dos" else None})
    return [
        # Character devices are never read as response files: the argument
        # stays, and no file has that name.
        Case("response-file-nul-device", [b"@nul"], banner_then(e.open_failure(b"@NUL")), env=small),
        Case("response-file-clock-device", [b"@CLOCK$"], banner_then(e.open_failure(b"@CLOCK$")), env=small),
        Case("response-file-device-in-a-directory", [b"@sub\\nul.txt"],
             banner_then(e.open_failure(b"@SUB\\NUL.TXT")), files={"sub/": None}, env=small),
        Case("response-file-names-a-device", [b"@list.rsp"], data_run(e.writing(b"@NUL")), flavours=("dos",),
             files={"data.bin": DATA, "list.rsp": b"data.bin @nul"}, after={"@NUL": RESULT}, env=small),
        Case("cmdline-stale-beside-a-full-tail", [b"data.bin", b"!" + b"-" * 115], data_run(),
             files=stale_files, env=stale),
        Case("cmdline-stale-beside-a-cut-line", [b"data.bin", b"!" + b"-" * 300], data_run(),
             files=stale_files, env=stale),
        # An apostrophe inside an argument is an ordinary character.
        Case("apostrophes-in-names", [b"it's.txt", b"o'k.txt"],
             lambda flavour: hashed(b"IT'S.TXT", DATA, flavour) + e.writing(b"O'K.TXT"),
             files={"it's.txt": DATA}, after={"O'K.TXT": e.result_text(b"IT'S.TXT", DATA)}),
        Case("grouped-override-before-a-name", [b"data.bin", b"#1'000", b"out2.txt"],
             data_run(e.writing(b"OUT2.TXT"), size_override=1000, hashed_bytes=grouped),
             files={"data.bin": DATA}, after={"OUT2.TXT": saved_grouped}),
        # A NUL byte in a response file ends that name; the rest of it is dropped.
        Case("response-file-nul-byte-in-a-name", [b"@list.rsp"],
             lambda flavour: (hashed(b"DATA.BIN", DATA, flavour) + e.writing(b"OUT.TXT") if flavour == "dos"
                                   else e.BANNER + e.open_failure(b"@LIST.RSP")),
             files={"data.bin": DATA, "list.rsp": b"data.bin\x00junk out.txt\r\n"},
             after=dos_only_after("OUT.TXT", RESULT)),
        # A name that starts with one is empty, and an empty argument ends the scan.
        Case("response-file-nul-byte-starts-a-name", [b"@list.rsp"], data_run(), flavours=("dos",),
             files={"data.bin": DATA, "list.rsp": b"data.bin \x00out.txt"}, after={"OUT.TXT": None}),
    ]


CASES = (count_cases() + pattern_cases() + size_cases() + byte_cases() + dos_line_cases() + response_file_cases()
         + argument_vector_cases())
