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
    16384: "= 16 KiB",
    20000: "~ 20 KiB",           # 19 KiB and 544 bytes: rounds up from 10 on
    32768: "= 32 KiB",
    40000: "~ 39 KiB",           # 39 KiB and 64 bytes: 16/256, not rounded up
    253952: "= 248 KiB",
    262144: "= 256 KiB",
    300000: "~ 293 KiB",
    577536: "= 564 KiB",
    599999: "~ 586 KiB",
    600000: "~ 586 KiB",
    1000999: "~ 978 KiB",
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


def report(name, hashed, expected_size):
    warning = b"" if len(hashed) == expected_size else b"WARNING: File size problem :-D" + CRLF + CRLF
    return warning + result_text(name, hashed) + CRLF + TOO_SMALL


def writing(name, used=None, outcome=b"OK !"):
    line = b'Writing result to file: "' + name + b'" ... '
    if used is not None:
        line += b'oops, file "' + used + b'" ... '
    return line + outcome + CRLF + CRLF


FAILURE = b"FAILURE - Result is NOT saved !!!"
INCREMENT_FAILED = b"file exists and increment failed !!!" + CRLF + FAILURE
