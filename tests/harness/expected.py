"""What the programs print, built from its pieces, for the end-to-end table.

Written apart from the C++ code on purpose: the size text's digits come from
Python's own grouping, its approximation from a table written out by hand, and
the digest text from hashlib, so a fault in the program's formatter or engine
shows up as a difference.
"""
import hashlib
import os
import re

CRLF = b"\r\n"


def _version():
    """The version that the root CMakeLists.txt gives the project."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(\s*digest\s+VERSION\s+([0-9.]+)", f.read(), re.M).group(1)


VERSION = _version()

BANNER = (
    CRLF
    + b"| windigest / dosdigest " + VERSION.encode() + b" - MD5 digest of one file |" + CRLF
    + b"| MD5 of RFC 1321: four rounds of 16 steps per 64-byte block |" + CRLF
    + CRLF
    + b"| Syntax: MD5 infile [outfile] [$sizeoverride] [#sizeoverride] |" + CRLF
    + CRLF
)

HINT = b"(believe with care or use size override next time)" + CRLF
TOO_SMALL = (
    b"Time <===> Performance" + CRLF
    + b"Less than 1.5 s <===> ??? (File too small, take a bigger one to test)" + CRLF + CRLF
)
SIZE_LIMIT = 1 << 37


# The binary-prefix form of every size the tables show from 1 KiB up, written
# out from the formatter's rules and its worked examples rather than computed,
# so that a misread rule is caught, not copied. Below 1024 the form is empty.
APPROXIMATIONS = {
    # The worked examples of the formatter's rules.
    1024: "= 1 KiB", 1025: "~ 1 KiB", 1126: "~ 1.1 KiB", 1536: "~ 1.5 KiB", 2047: "~ 1.9 KiB",
    10239: "~ 9.9 KiB", 10240: "= 10 KiB", 10751: "~ 10 KiB", 10752: "~ 11 KiB",
    65535: "~ 64 KiB", 65536: "= 64 KiB", 1024000: "= 1'000 KiB", 1047040: "~ 1'023 KiB",
    1048064: "~ 1'023 KiB", 1048575: "~ 1'023 KiB", 1048576: "= 1 MiB", 1048577: "~ 1 MiB",
    1049088: "~ 1 MiB", 1572864: "~ 1.5 MiB", 10486360: "~ 10 MiB", 123456789: "~ 118 MiB",
    1073741824: "= 1 GiB", 4294967295: "~ 3.9 GiB", 4294967296: "= 4 GiB", 5369425920: "~ 5 GiB",
    137438953472: "= 128 GiB", 18446744073709551615: "~ 16 EiB",
    # The sizes of the tables' files and overrides.
    5000: "~ 4.9 KiB",           # 4 KiB and 904 bytes: 226/256 of a unit
    8191: "~ 7.9 KiB",           # 1023 bytes over: the tenth never carries
    8192: "= 8 KiB",
    8193: "~ 8 KiB",             # one byte over: a fraction too small to show
    10000: "~ 9.8 KiB",
    15872: "~ 16 KiB",           # 15.5 KiB: the half rounds up
    16384: "= 16 KiB",
    20000: "~ 20 KiB",           # 19 KiB and 544 bytes: rounds up from 10 on
    32768: "= 32 KiB",
    39936: "= 39 KiB",
    40000: "~ 39 KiB",           # 39 KiB and 64 bytes: 16/256, not rounded up
    253952: "= 248 KiB",
    262144: "= 256 KiB",
    292352: "~ 286 KiB",         # 285.5 KiB
    300000: "~ 293 KiB",
    577536: "= 564 KiB",
    592896: "= 579 KiB",
    599999: "~ 586 KiB",
    600000: "~ 586 KiB",
    1000999: "~ 978 KiB",
    1474560: "~ 1.4 MiB",          # a 1.44 MB floppy: 0.40625 of a unit
    3000000000: "~ 2.8 GiB",       # 0.794 of a unit rounds up to the tenth
    (1 << 31) + 12345: "~ 2 GiB",  # inexact first step, exact last: no tenth
}


def grouped_decimal(value):
    return format(value, ",").replace(",", "'")


def grouped_hexadecimal(value):
    """Groups of four from the right; an odd digit count gets one leading 0."""
    digits = format(value, "_X").replace("_", "'")
    return ("0" + digits) if len(format(value, "X")) % 2 else digits


def size_text(value):
    if value == 0:
        return b"0"
    if value < 1024:
        approximation = ""
    elif value in APPROXIMATIONS:
        approximation = APPROXIMATIONS[value]
    else:
        raise KeyError("no size text written out for %d: add its approximation to APPROXIMATIONS" % value)
    text = grouped_decimal(value) + " = $" + grouped_hexadecimal(value) + " " + approximation
    return text.encode()


def digest_text(data):
    digits = hashlib.md5(data).hexdigest().upper()
    return "'".join(digits[i:i + 4] for i in range(0, 32, 4)).encode()


def fatal_arguments(kind):
    return b"FATAL: " + kind + b" arguments found !!!" + CRLF + CRLF


def open_failure(name):
    return b'FATAL: Failed to open file "' + name + b'" !!!' + CRLF + CRLF


def measured(size, flavour):
    hint = HINT if flavour == "dos" else b""
    if size == 0 or size > SIZE_LIMIT:
        return (b"GetFileSizeEx -> ???" + CRLF + b"FATAL: Empty or corrupt file !!!" + CRLF
                + CRLF + hint + CRLF)
    return b"GetFileSizeEx -> " + size_text(size) + CRLF + CRLF + hint + CRLF


def override(size):
    return b"Size override -> " + size_text(min(size, SIZE_LIMIT)) + CRLF + CRLF


def result_text(name, hashed):
    return name + b" " + size_text(len(hashed)) + CRLF + digest_text(hashed) + CRLF


SIZE_WARNING = b"WARNING: File size problem :-D" + CRLF + CRLF


def report(name, hashed, expected_size):
    warning = b"" if len(hashed) == expected_size else SIZE_WARNING
    return warning + result_text(name, hashed) + CRLF + TOO_SMALL


def writing(name, used=None, outcome=b"OK !"):
    line = b'Writing result to file: "' + name + b'" ... '
    if used is not None:
        line += b'oops, file "' + used + b'" ... '
    return line + outcome + CRLF + CRLF


FAILURE = b"FAILURE - Result is NOT saved !!!"
INCREMENT_FAILED = b"file exists and increment failed !!!" + CRLF + FAILURE


# Runs whose time shows. On an emulated machine a row can take long enough for
# its time to show: the table's "Less than 1.5 s" line becomes a time and
# throughput line, and progress lines may come before the report. timed_match
# accepts exactly what a run may print for some elapsed time; every other byte
# stays the table's. The rules are written out here, never taken from the
# program, so that a fault in its timing shows as a refusal.
TICKS_FOR_A_TIME = 25                       # fewer ticks: the "Less than 1.5 s" line
SLOW_BELOW = 1024                           # KiB/s under this earn the slow remark
PROGRESS_SECONDS = (3, 12, 50, 200, 900)    # the seconds that each progress line waits for
FIRST_CHUNK, LONGEST_CHUNK = 8192, 262144   # reads double from the first to the longest
SLOW_REMARK = b" BUH it's slooooooooow !!!"
TIME_HEADER, TOO_SMALL_LINE = TOO_SMALL.split(CRLF)[:2]
_DECIMAL = rb"(0|[1-9][0-9]*)"
TIME_LINE = re.compile(_DECIMAL + rb" s <===> " + _DECIMAL + rb" KiB/s !!!(" + re.escape(SLOW_REMARK) + rb")?")
PROGRESS_LINE = re.compile(_DECIMAL + rb" s , (.*)", re.S)
_WORD = 1 << 64


def seconds_of(ticks):
    """Ticks of 1/18.2 s as whole seconds, to the nearest."""
    return ((ticks * 5 + 45) % _WORD // 91) & 0xFFFFFFFF


def ticks_showing(seconds):
    """Every tick count that shows as that many seconds (18.2 of them a second)."""
    near = seconds * 91 // 5
    return [t for t in range(max(0, near - 20), near + 21) if seconds_of(t) == seconds]


def kib_per_second(hashed, ticks):
    return (hashed * 91 % _WORD) // (ticks * 5120 % _WORD)


def size_shown(text):
    """The byte count of the size text that ends text ("NAME 1'024 = $0400 = 1 KiB", "NAME 0")."""
    if b" = $" in text:
        text = text[:text.rindex(b" = $")]
    return int(text.rsplit(b" ", 1)[-1].replace(b"'", b""))


def chunk_ends(hashed):
    """bytes hashed after each chunk of a pass over that many bytes, every read
    but the last one full."""
    ends, total, length = [], 0, FIRST_CHUNK
    while total < hashed:
        total = min(total + length, hashed)
        ends.append(total)
        length = min(length * 2, LONGEST_CHUNK)
    return ends


def progress_text(hashed_so_far, expected_size):
    """What a progress line shows after its seconds and " s , "."""
    if hashed_so_far < expected_size:
        return b"%d %%" % (hashed_so_far * 100 % _WORD // expected_size)
    return b"??? , %d MiB" % (hashed_so_far >> 20)


def final_seconds(line, hashed):
    """The most seconds that a last tick reading can show while the time line
    reads as given (None: no tick count gives that line)."""
    if line == TOO_SMALL_LINE:
        return max(seconds_of(t) for t in range(TICKS_FOR_A_TIME))
    shown = TIME_LINE.fullmatch(line)
    if not shown:
        return None
    seconds, kib = int(shown.group(1)), int(shown.group(2))
    if (shown.group(3) is not None) != (kib < SLOW_BELOW):
        return None
    if any(t >= TICKS_FOR_A_TIME and kib_per_second(hashed, t) == kib for t in ticks_showing(seconds)):
        return seconds
    return None


def progress_fits(lines, hashed, expected_size, last_seconds):
    """Whether a pass over hashed bytes, its chunks ending at nondecreasing
    times no later than last_seconds, prints these progress lines: each at
    its threshold, one per chunk at most, with that chunk's count."""
    if len(lines) > len(PROGRESS_SECONDS):
        return False
    ends = chunk_ends(hashed)
    reachable, before = None, 0   # the chunks that can have printed the last line, and its seconds
    for step, line in enumerate(lines):
        shown = PROGRESS_LINE.fullmatch(line)
        if not shown:
            return False
        seconds = int(shown.group(1))
        if seconds < PROGRESS_SECONDS[step] or seconds < before:
            return False
        fits = {k for k, end in enumerate(ends) if progress_text(end, expected_size) == shown.group(2)}
        if reachable is not None:
            # A line already due at the last one's time is printed by the very next chunk.
            if before >= PROGRESS_SECONDS[step]:
                fits &= {k + 1 for k in reachable}
            else:
                fits = {k for k in fits if k > min(reachable)}
        reachable, before = fits, seconds
        if not reachable:
            return False
    if reachable is not None and len(lines) < len(PROGRESS_SECONDS) and before >= PROGRESS_SECONDS[len(lines)]:
        reachable &= {len(ends) - 1}   # the next line was due: no chunk may follow
        if not reachable:
            return False
    return last_seconds >= before


def timed_match(want, printed):
    """Whether printed is what the run that the table expects as want may
    print at some elapsed time. want holds the "Less than 1.5 s" form (else
    the two must be equal): printed may hold a time line for 25 ticks or more
    instead, and up to five progress lines with an empty line after them,
    before the report; all of it from one tick count and the bytes hashed."""
    at = want.find(TOO_SMALL)
    if at < 0:
        return printed == want
    before, after = want[:at], want[at + len(TOO_SMALL):]
    lines = before.split(CRLF)   # ..., name and size, digest, "", ""
    hashed = size_shown(lines[-4])
    start = len(before) - len(lines[-4] + CRLF + lines[-3] + CRLF + CRLF)
    expected_size = hashed
    if before[:start].endswith(SIZE_WARNING):
        start -= len(SIZE_WARNING)
        expected_size = size_shown([line for line in lines if b" -> " in line][-1])
    head, report = want[:start], want[start:at] + TIME_HEADER + CRLF
    if not printed.startswith(head):
        return False
    rest = printed[len(head):]
    rest_lines = rest.split(CRLF)
    for count in range(len(rest_lines)):
        progress = rest_lines[:count]
        block = b"".join(line + CRLF for line in progress) + (CRLF if count else b"")
        if not rest.startswith(block + report):
            continue
        time_line = rest[len(block + report):].split(CRLF, 1)[0]
        if rest[len(block + report):] != time_line + CRLF + CRLF + after:
            continue
        last = final_seconds(time_line, hashed)
        if last is not None and progress_fits(progress, hashed, expected_size, last):
            return True
    return False
