"""The end-to-end table: one row per run of a program, shared by every build
(native windigest and dosdigest, windigest.exe under Wine, dosdigest.exe in DOSBox).

A row gives the files that exist before the run (created with lower-case names,
so that the programs' upper-cased names must match them without regard to case),
the arguments, the exact bytes expected on standard output for a flavour
("win" or "dos"), and the files expected afterwards (bytes, or None for absent).
Every file that existed before and is not listed in `after` must be unchanged.
A row's env is set beside the run's own environment (on DOS by SET before it,
cleared after). Tags say which runners can take a row: "long-command-line" needs more than a
DOS command tail holds, "byte-names" needs arguments that are not plain ASCII,
"windows-names" follows how Windows reads file names (DOS has rules of its own).
"""
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

from tests.harness import expected as e
from tests.harness.support import hashed

ABC = b"abc"
RESULT_ABC = e.result_text(b"ABC.TXT", ABC)
# The 20 names a result called OUT.TXT may take, in the order they are tried
# (the last letter steps, Z carries into the letter before it), and the 21st,
# which is never tried.
OUT_NAMES = ["OUT.TXT", "OUU.TXT", "OUV.TXT", "OUW.TXT", "OUX.TXT", "OUY.TXT", "OUZ.TXT",
             "OVA.TXT", "OVB.TXT", "OVC.TXT", "OVD.TXT", "OVE.TXT", "OVF.TXT", "OVG.TXT",
             "OVH.TXT", "OVI.TXT", "OVJ.TXT", "OVK.TXT", "OVL.TXT", "OVM.TXT"]
PAST_OUT_NAMES = "OVN.TXT"


def pattern(length):
    """Bytes 0..250 repeated: a prime period, so a swapped block changes the digest."""
    return bytes(i % 251 for i in range(length))


@dataclass
class Case:
    name: str
    args: List[bytes]
    stdout: Callable[[str], bytes]
    files: Dict[str, bytes] = field(default_factory=dict)
    after: Dict[str, Optional[bytes]] = field(default_factory=dict)
    tags: frozenset = frozenset()
    env: Dict[str, str] = field(default_factory=dict)


def simple(name, args, files, data, upper, size_override=None, hashed_bytes=None, tags=frozenset()):
    return Case(name, args,
                lambda f: hashed(upper, data, f, size_override, hashed_bytes),
                files=files, tags=tags)


def block_edge_cases():
    rows = []
    for length in (1, 55, 56, 63, 64, 65, 1023, 1024, 1025, 8191, 8192, 8193, 65536):
        data = pattern(length)
        rows.append(simple("length-%d" % length, [b"edge.bin"], {"edge.bin": data}, data, b"EDGE.BIN"))
    return rows


def result_file_cases():
    rows = []
    def output(flavour, line):
        return hashed(b"ABC.TXT", ABC, flavour) + line

    rows.append(Case("result-free-name", [b"abc.txt", b"out.txt"],
                     lambda f: output(f, e.writing(b"OUT.TXT")),
                     files={"abc.txt": ABC}, after={"OUT.TXT": RESULT_ABC}))
    rows.append(Case("result-name-taken", [b"abc.txt", b"out.txt"],
                     lambda f: output(f, e.writing(b"OUT.TXT", b"OUU.TXT")),
                     files={"abc.txt": ABC, "out.txt": b"keep me\r\n"},
                     after={"OUU.TXT": RESULT_ABC}))
    taken = {"abc.txt": ABC}
    taken.update({name.lower(): name.encode() for name in OUT_NAMES[:7]})
    rows.append(Case("result-carry-to-ova", [b"abc.txt", b"out.txt"],
                     lambda f: output(f, e.writing(b"OUT.TXT", b"OVA.TXT")),
                     files=taken, after={"OVA.TXT": RESULT_ABC}))
    twenty = {"abc.txt": ABC}
    twenty.update({name.lower(): name.encode() for name in OUT_NAMES})
    rows.append(Case("result-twenty-names-taken", [b"abc.txt", b"out.txt"],
                     lambda f: output(f, e.writing(b"OUT.TXT", None, e.INCREMENT_FAILED)),
                     files=twenty, after={PAST_OUT_NAMES: None}))
    rows.append(Case("result-name-cannot-advance", [b"abc.txt", b"a.txt"],
                     lambda f: output(f, e.writing(b"A.TXT", None, e.INCREMENT_FAILED)),
                     files={"abc.txt": ABC, "a.txt": b"a"}))
    rows.append(Case("result-missing-directory", [b"abc.txt", b"nodir\\out.txt"],
                     lambda f: output(f, e.writing(b"NODIR\\OUT.TXT", None, e.FAILURE)),
                     files={"abc.txt": ABC}))
    rows.append(Case("result-third-name-wins", [b"abc.txt", b"b.txt", b"c.txt"],
                     lambda f: output(f, e.writing(b"C.TXT")),
                     files={"abc.txt": ABC}, after={"B.TXT": None, "C.TXT": RESULT_ABC}))
    rows.append(Case("result-dash-name", [b"abc.txt", b"-#5"],
                     lambda f: output(f, e.writing(b"-#5")),
                     files={"abc.txt": ABC}, after={"-#5": RESULT_ABC}))
    return rows


def command_line_cases():
    banner_only = lambda text: (lambda f: e.BANNER + text)
    return [
        Case("no-arguments", [], banner_only(e.fatal_arguments(b"No"))),
        Case("empty-first-argument", [b"", b"abc.txt"], banner_only(e.fatal_arguments(b"No")),
             files={"abc.txt": ABC}),
        Case("four-arguments", [b"a", b"b", b"c", b"d"], banner_only(e.fatal_arguments(b"Too many"))),
        Case("three-hundred-arguments", [b"x"] * 300, banner_only(e.fatal_arguments(b"Too many")),
             tags=frozenset({"long-command-line"})),
        Case("missing-input", [b"x.bin"], banner_only(e.open_failure(b"X.BIN"))),
        Case("override-alone", [b"#1000"], banner_only(e.open_failure(b""))),
        Case("empty-third-argument-ends-scan", [b"abc.txt", b"out.txt", b"", b"x", b"y"],
             lambda f: hashed(b"ABC.TXT", ABC, f) + e.writing(b"OUT.TXT"),
             files={"abc.txt": ABC}, after={"OUT.TXT": RESULT_ABC}),
        simple("ignored-argument", [b"!x", b"abc.txt"], {"abc.txt": ABC}, ABC, b"ABC.TXT"),
        # The start-up expands a pattern before the driver counts: one match is one input.
        simple("wildcard-matching-one-file", [b"a*.txt"], {"abc.txt": ABC, "x.bin": b"x"}, ABC, b"ABC.TXT"),
        # dosdigest's lists of characters: a range in lower case takes both
        # ends without regard to case (XYZ.TXT is past C); Windows has no lists.
        Case("wildcard-range-in-lower-case", [b"[a-c]*.txt"],
             lambda f: hashed(b"ABC.TXT", ABC, f) if f == "dos" else e.BANNER + e.open_failure(b"[A-C]*.TXT"),
             files={"abc.txt": ABC, "xyz.txt": b"xyz"}),
        Case("name-with-high-bytes", [b"\xe9t\xe9.bin"], banner_only(e.open_failure(b"\xe9T\xe9.BIN")),
             tags=frozenset({"byte-names"})),
    ]


def sizing_cases():
    data = pattern(20000)
    return [
        simple("abc", [b"abc.txt"], {"abc.txt": ABC}, ABC, b"ABC.TXT"),
        Case("empty-file", [b"empty.bin"], lambda f: e.BANNER + e.measured(0, f), files={"empty.bin": b""}),
        simple("empty-file-with-override", [b"empty.bin", b"#100"], {"empty.bin": b""}, b"",
               b"EMPTY.BIN", size_override=100),
        simple("override-smaller", [b"data.bin", b"#10'000"], {"data.bin": data}, data, b"DATA.BIN",
               size_override=10000, hashed_bytes=data[:10000]),
        simple("override-larger", [b"data.bin", b"$FFFF"], {"data.bin": data}, data, b"DATA.BIN",
               size_override=0xFFFF),
        simple("override-cancelled", [b"data.bin", b"#1000", b"#0"], {"data.bin": data}, data, b"DATA.BIN"),
        simple("override-capped", [b"data.bin", b"$2000000001"], {"data.bin": data}, data, b"DATA.BIN",
               size_override=e.SIZE_LIMIT),
        simple("override-at-limit", [b"data.bin", b"$20'0000'0000"], {"data.bin": data}, data,
               b"DATA.BIN", size_override=e.SIZE_LIMIT),
        simple("override-lower-case-hex", [b"data.bin", b"$3e8"], {"data.bin": data}, data, b"DATA.BIN",
               size_override=1000, hashed_bytes=data[:1000]),
        simple("upper-cased-name", [b"MiXeD.BiN"], {"mixed.bin": data}, data, b"MIXED.BIN"),
    ]


def windows_name_cases():
    """Names as Windows reads them: the dots and blanks it drops, the NUL device,
    the characters it refuses, drives that are not there. The runs happen in a
    directory that is not on C: under Wine, so no row names drive C:."""
    tags = frozenset({"windows-names"})
    def output(flavour, line):
        return hashed(b"ABC.TXT", ABC, flavour) + line
    def saved(name, args, line, files=None, after=None):
        before = {"abc.txt": ABC}
        before.update(files or {})
        return Case(name, [b"abc.txt"] + args, lambda f: output(f, line), files=before, after=after or {},
                    tags=tags)
    def not_saved(name, output_name, shown):
        return saved(name, [output_name], e.writing(shown, None, e.FAILURE))
    banner_only = lambda text: (lambda f: e.BANNER + text)
    nothing_measured = lambda f: e.BANNER + e.measured(0, f)
    return [
        # The last part of a name loses its trailing dots and blanks; the name
        # is still shown and advanced as typed.
        Case("trailing-dot-input", [b"abc.txt."], lambda f: hashed(b"ABC.TXT.", ABC, f),
             files={"abc.txt": ABC}, tags=tags),
        Case("trailing-blank-input", [b"abc.txt "], lambda f: hashed(b"ABC.TXT ", ABC, f),
             files={"abc.txt": ABC}, tags=tags),
        Case("trailing-dots-and-blanks-input", [b"abc.txt . ."], lambda f: hashed(b"ABC.TXT . .", ABC, f),
             files={"abc.txt": ABC}, tags=tags),
        saved("trailing-dot-output-is-the-existing-file", [b"out.txt."],
              e.writing(b"OUT.TXT.", b"OUU.TXT."), files={"out.txt": b"keep me\r\n"},
              after={"OUU.TXT": RESULT_ABC}),
        saved("trailing-dots-and-blanks-output", [b"new. . ."], e.writing(b"NEW. . ."),
              after={"NEW": RESULT_ABC}),
        # NUL is there in every directory: it reads as empty and counts as taken.
        Case("nul-input", [b"nul"], nothing_measured, tags=tags),
        Case("nul-with-extension-input", [b"nul.txt"], nothing_measured, tags=tags),
        Case("nul-input-in-a-missing-directory", [b"nosuch\\nul"],
             banner_only(e.open_failure(b"NOSUCH\\NUL")), tags=tags),
        simple("nul-input-with-override", [b"nul", b"#10"], {}, b"", b"NUL", size_override=10, tags=tags),
        saved("nul-output-is-taken", [b"nul"], e.writing(b"NUL", b"NUM"), after={"NUM": RESULT_ABC}),
        saved("nul-with-extension-output-is-taken", [b"nul.txt"], e.writing(b"NUL.TXT", b"NUM.TXT"),
              after={"NUM.TXT": RESULT_ABC}),
        # Devices that this machine cannot open: never a file of that name.
        not_saved("console-output", b"con", b"CON"),
        not_saved("printer-output", b"prn", b"PRN"),
        not_saved("printer-port-with-extension-output", b"lpt1.txt", b"LPT1.TXT"),
        # Characters that no Windows name holds.
        not_saved("star-in-a-new-name", b"r*.txt", b"R*.TXT"),
        not_saved("question-mark-in-a-new-name", b"r?.txt", b"R?.TXT"),
        not_saved("bar-in-a-name", b"a|b.txt", b"A|B.TXT"),
        not_saved("less-than-in-a-name", b"a<b.txt", b"A<B.TXT"),
        not_saved("greater-than-in-a-name", b"a>b.txt", b"A>B.TXT"),
        not_saved("double-quote-in-a-name", b'a"b.txt', b'A"B.TXT'),
        not_saved("control-character-in-a-name", b"a\x01b.txt", b"A\x01B.TXT"),
        # A file that Linux allows under such a name is not one Windows can open.
        Case("refused-character-input", [b"a|b.txt"], banner_only(e.open_failure(b"A|B.TXT")),
             files={"a|b.txt": b"not for windows"}, tags=tags),
        # Drives: only C: is there.
        not_saved("missing-drive-output", b"a:b.txt", b"A:B.TXT"),
        not_saved("missing-drive-b-output", b"b:out.txt", b"B:OUT.TXT"),
        Case("missing-drive-input", [b"b:abc.txt"], banner_only(e.open_failure(b"B:ABC.TXT")),
             files={"abc.txt": ABC}, tags=tags),
    ]


def argument_vector_cases():
    """What dosdigest's start-up makes of its command line names only files
    the user named; windigest takes each argument as it comes."""
    data = pattern(20000)
    banner_only = lambda text: (lambda f: e.BANNER + text)
    grouped = data[:1000]
    # A tail of exactly 126 characters, full, so CMDLINE is looked at: the
    # parent's CMDLINE names another file. The second variable makes the
    # stand-in PC's shell one that sets no CMDLINE, as DOSBox's.
    ignored = b"!" + b"-" * 116
    stale = {"CMDLINE": "DOSDIGST OTHER.TXT", "DOSDIGEST_SHELL_NO_CMDLINE": "1"}
    return [
        # Character devices are no response files: the argument stays, and no
        # file of that name is there (the device's own name has no "@").
        Case("response-file-nul-device", [b"@nul"], banner_only(e.open_failure(b"@NUL"))),
        Case("response-file-clock-device", [b"@clock$"], banner_only(e.open_failure(b"@CLOCK$"))),
        Case("cmdline-stale-beside-a-full-tail", [b"abc.txt", ignored],
             lambda f: hashed(b"ABC.TXT", ABC, f), files={"abc.txt": ABC, "other.txt": b"other"}, env=stale),
        # An apostrophe inside an argument is an ordinary character. The file
        # is made by the program itself: mtools, which writes FreeDOS's disk,
        # turns IT'S.TXT into IT_S~1.TXT.
        Case("apostrophe-in-a-missing-input", [b"it's.txt"], banner_only(e.open_failure(b"IT'S.TXT"))),
        Case("apostrophe-in-an-output-name", [b"abc.txt", b"o'k.txt"],
             lambda f: hashed(b"ABC.TXT", ABC, f) + e.writing(b"O'K.TXT"),
             files={"abc.txt": ABC}, after={"O'K.TXT": RESULT_ABC}),
        Case("grouped-override-before-a-name", [b"data.bin", b"#1'000", b"out2.txt"],
             lambda f: hashed(b"DATA.BIN", data, f, 1000, grouped) + e.writing(b"OUT2.TXT"),
             files={"data.bin": data}, after={"OUT2.TXT": e.result_text(b"DATA.BIN", grouped)}),
        # In a response file: a name quoted with apostrophes holds its blank;
        # a NUL byte ends a name, and what follows it in that name is dropped.
        Case("response-file-quoted-name-with-a-blank", [b"@list.rsp"],
             lambda f: e.BANNER + e.open_failure(b"NO SUCH.TXT" if f == "dos" else b"@LIST.RSP"),
             files={"list.rsp": b"'no such.txt'\r\n"}),
        Case("response-file-nul-byte-in-a-name", [b"@list.rsp"],
             lambda f: (hashed(b"ABC.TXT", ABC, f, 2, ABC[:2]) if f == "dos"
                        else e.BANNER + e.open_failure(b"@LIST.RSP")),
             files={"abc.txt": ABC, "list.rsp": b"abc.txt\x00junk #2\r\n"}),
    ]


CASES = (command_line_cases() + argument_vector_cases() + sizing_cases() + block_edge_cases() + result_file_cases()
         + windows_name_cases())
