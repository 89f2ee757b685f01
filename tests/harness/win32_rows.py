"""The rows of windigest.exe on real files, run under Wine
(tests/exe_win32/wine_runs_test.py) and under HX (tests/exe_win32/hx/hx_e2e.py):
wildcard arguments expanded by msvcrt's __getmainargs, and the search for a
result-file name among files and directories as Windows resolves their names.
"""
import os
import random

from tests.harness import expected as e
from tests.harness.support import hashed

ABC = b"abc"


def hashes(name, data):
    return hashed(name, data, "win")


def saved_as(*line):
    return hashes(b"ABC.TXT", ABC) + e.writing(*line)


# A file read in many pieces of every size the program asks for (8 KiB
# doubling to 256 KiB), crossing DOS's 60 KiB read block under HX many times
# and ending one byte past a 4-byte move, in a short piece; bytes that do not repeat, so a piece
# skipped, repeated or cut short gives another digest.
LONG_FILE = random.Random(26).randbytes((1 << 20) + 1)

# name, files before (name -> bytes, "x/" -> directory), arguments, expected
# output, files after (name -> bytes, or None for absent).
ROWS = [
    # Wildcards: msvcrt expands them before the driver counts its arguments.
    ("four-matches-are-too-many",
     {"a1.bin": b"1", "a2.bin": b"2", "a3.bin": b"3", "a4.bin": b"4"}, ["*.BIN"],
     e.BANNER + e.fatal_arguments(b"Too many"), {}),
    ("long-file-read-in-many-pieces", {"long.bin": LONG_FILE}, ["long.bin"],
     hashes(b"LONG.BIN", LONG_FILE), {}),
    ("one-match-is-hashed", {"xone.dat": b"12345", "abc.txt": ABC}, ["x*.dat"],
     hashes(b"XONE.DAT", b"12345"), {}),
    ("question-mark-is-one-character", {"a1.bin": b"1", "a10.bin": b"10"}, ["a?.bin"],
     hashes(b"A1.BIN", b"1"), {}),
    ("pattern-in-a-directory", {"sub/": None, "sub/q.bin": b"q"}, ["sub\\*.bin"],
     hashes(b"SUB\\Q.BIN", b"q"), {}),
    ("no-match-stays-a-pattern", {"abc.txt": ABC}, ["nomatch*.bin"],
     e.BANNER + e.open_failure(b"NOMATCH*.BIN"), {}),
    ("matched-output-name-is-advanced", {"abc.txt": ABC, "r1.txt": b"r"}, ["abc.txt", "r*.txt"],
     saved_as(b"R1.TXT", b"R2.TXT"), {"R2.TXT": e.result_text(b"ABC.TXT", ABC)}),

    # Result names on real files: a name is taken when anything already has it.
    ("directory-has-the-name", {"abc.txt": ABC, "out.txt/": None}, ["abc.txt", "out.txt"],
     saved_as(b"OUT.TXT", b"OUU.TXT"), {"OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("taken-in-a-directory", {"abc.txt": ABC, "sub/": None, "sub/out.txt": b"keep"},
     ["abc.txt", "sub\\out.txt"],
     saved_as(b"SUB\\OUT.TXT", b"SUB\\OUU.TXT"), {"sub/OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("directory-found-without-case", {"abc.txt": ABC, "sub/": None}, ["abc.txt", "SUB\\OUT.TXT"],
     saved_as(b"SUB\\OUT.TXT"), {"sub/OUT.TXT": e.result_text(b"ABC.TXT", ABC)}),
    # Windows drops a trailing dot: OUT.TXT. is the existing OUT.TXT.
    ("trailing-dot-names-the-same-file", {"abc.txt": ABC, "out.txt": b"keep"}, ["abc.txt", "out.txt."],
     saved_as(b"OUT.TXT.", b"OUU.TXT."), {"OUU.TXT": e.result_text(b"ABC.TXT", ABC)}),
    ("wildcard-in-a-new-name", {"abc.txt": ABC}, ["abc.txt", "r*.txt"],
     saved_as(b"R*.TXT", None, e.FAILURE), {}),
    ("character-windows-refuses", {"abc.txt": ABC}, ["abc.txt", "a|b.txt"],
     saved_as(b"A|B.TXT", None, e.FAILURE), {}),
    ("missing-drive", {"abc.txt": ABC}, ["abc.txt", "a:b.txt"],
     saved_as(b"A:B.TXT", None, e.FAILURE), {}),

    # Device names as result names. The exclusive create of a device fails
    # with an error other than "exists" (the run ends unsaved), except where
    # the device is there: NUL always, and the serial port when Wine finds
    # one (rows below); then the name is taken and the next one used.
    ("console-as-result-name", {"abc.txt": ABC}, ["abc.txt", "con"],
     saved_as(b"CON", None, e.FAILURE), {}),
    ("console-input-as-result-name", {"abc.txt": ABC}, ["abc.txt", "conin$"],
     saved_as(b"CONIN$", None, e.FAILURE), {}),
    ("printer-as-result-name", {"abc.txt": ABC}, ["abc.txt", "prn"],
     saved_as(b"PRN", None, e.FAILURE), {}),
    ("null-device-is-taken", {"abc.txt": ABC}, ["abc.txt", "nul"],
     saved_as(b"NUL", b"NUM"), {"NUM": e.result_text(b"ABC.TXT", ABC)}),
    ("null-device-with-an-extension-is-taken", {"abc.txt": ABC}, ["abc.txt", "nul.txt"],
     saved_as(b"NUL.TXT", b"NUM.TXT"), {"NUM.TXT": e.result_text(b"ABC.TXT", ABC)}),
]

# Wine's COM1 (and AUX, its other name) is the host's first serial port, LPT1
# its first printer port: taken when the host has the device, else refused.
# COM2 stands for /dev/ttyS1.
SERIAL = os.path.exists("/dev/ttyS0")
PRINTER = os.path.exists("/dev/lp0")
ROWS += [
    ("first-serial-port-as-result-name", {"abc.txt": ABC}, ["abc.txt", "com1"],
     saved_as(b"COM1", b"COM2", e.FAILURE) if SERIAL and not os.path.exists("/dev/ttyS1")
     else saved_as(b"COM1", None, e.FAILURE) if not SERIAL else None, {}),
    ("aux-as-result-name", {"abc.txt": ABC}, ["abc.txt", "aux"],
     saved_as(b"AUX", b"AUY") if SERIAL else saved_as(b"AUX", None, e.FAILURE),
     {"AUY": e.result_text(b"ABC.TXT", ABC)} if SERIAL else {}),
    ("printer-port-as-result-name", {"abc.txt": ABC}, ["abc.txt", "lpt1"],
     saved_as(b"LPT1", None, e.FAILURE) if not PRINTER else None, {}),
]
