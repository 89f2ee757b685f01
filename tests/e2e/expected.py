"""What the programs print, built from its pieces, for the end-to-end table.

Written apart from the C++ code on purpose: the size text and the digest text
are computed here from their rules and from hashlib, so a fault in the program's
formatter or engine shows up as a difference.
"""
import hashlib

CRLF = b"\r\n"

BANNER = (
    CRLF
    + b"| windigest / dosdigest 1.0 - MD5 digest of one file |" + CRLF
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


def grouped(digits, size):
    head = len(digits) % size or size
    parts = [digits[:head]] + [digits[i:i + size] for i in range(head, len(digits), size)]
    return "'".join(parts)


def approximation(value):
    """The binary-prefix part: '= 1 KiB', '~ 1.5 KiB', or '' below 1024."""
    steps, fraction = 0, 0
    while value >= 1024:
        steps += 1
        remainder = value % 1024
        if remainder == 0:
            fraction = 1 if fraction else 0
        else:
            fraction = (remainder // 4) or 1
        value //= 1024
    if steps == 0:
        return ""
    unit = " " + "KMGTPE"[steps - 1] + "iB"
    if fraction == 0:
        return "= " + grouped(str(value), 3) + unit
    if value >= 10:
        if fraction >= 128 and value < 1023:
            value += 1
        return "~ " + grouped(str(value), 3) + unit
    tenth = (fraction + 12 if fraction < 244 else fraction) // 26
    return "~ " + str(value) + ("." + str(tenth) if tenth else "") + unit


def size_text(value):
    if value == 0:
        return b"0"
    hexadecimal = "%X" % value
    if len(hexadecimal) % 2:
        hexadecimal = "0" + hexadecimal
    text = grouped(str(value), 3) + " = $" + grouped(hexadecimal, 4) + " " + approximation(value)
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
