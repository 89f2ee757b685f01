#!/usr/bin/env python3
"""The texts that our real-mode loader (src/loader/dos/loader.asm) prints,
read from its source: each `t_name db 'text', 39, 's more', 0` line, its
quoted parts and byte values joined. Shared by the package checks (every
text stands in the manual) and the check that each line fits the screen.
"""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOADER = os.path.join(ROOT, "src", "loader", "dos", "loader.asm")

LOADER_TEXT = re.compile(r"^(t_\w+)\s+db\s+(.*)$", re.M)
LOADER_PART = re.compile(r"\s*(?:'([^']*)'|(\d+))\s*(?:,|;.*$|$)")


def all_texts(path=LOADER):
    """{label: bytes as assembled, as text} for every t_ line of the source."""
    with open(path, encoding="ascii") as f:
        source = f.read()
    texts = {}
    for name, operands in LOADER_TEXT.findall(source):
        parts, at = [], 0
        while at < len(operands) and not operands[at:].lstrip().startswith(";"):
            part = LOADER_PART.match(operands, at)
            if not part or part.end() == at:
                raise ValueError("loader.asm: cannot read the text of %s: %r" % (name, operands))
            parts.append(part.group(1) if part.group(1) is not None else chr(int(part.group(2))))
            at = part.end()
        texts[name] = "".join(parts)
    return texts


def printed_texts(path=LOADER):
    """{label: text} of the zero-terminated texts with a word in them, and of
    the whole lines (ending in CR LF, the check for a cut loader's own): what
    the loader prints (PATH= and the section names are compared, not shown;
    ": " and the line end belong to every line)."""
    printed = {}
    for name, assembled in all_texts(path).items():
        end = "\r\n" if assembled.endswith("\r\n") else "\0"
        text = assembled[:-len(end)]
        if assembled.endswith(end) and re.search(r"[A-Za-z]{2}", text) and text.isprintable():
            printed[name] = text
    if len(printed) < 10:
        raise ValueError("loader.asm: only %d texts found; has its layout changed?" % len(printed))
    return printed
