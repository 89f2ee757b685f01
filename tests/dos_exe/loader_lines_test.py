#!/usr/bin/env python3
"""Every line the loader can print fits an 80-column DOS screen for the
program where its package puts it, C:\\DOSDIGST\\BIN\\DOSDIGST.EXE, with the
host beside it: at most 79 characters, since DOS moves the cursor to the
next row after the 80th and the line end would then leave an empty row.

The lines are put together from loader.asm's texts as the loader joins
them, with the widest numbers each can show. A text that no line uses fails
the check, so a new message cannot escape it.

    loader_lines_test.py
"""
import sys

from tools.dos import loader_info
from tools.dos import loader_texts

from tests.harness.support import report

COLUMNS = 79
PROGRAM = "C:\\DOSDIGST\\BIN\\DOSDIGST.EXE"
HOST = "C:\\DOSDIGST\\BIN\\HDPMI32.EXE"
HOST_NAME = loader_info.DEFAULT_HOST.decode()
# The widest numbers: DOS's EXEC errors have two digits, a return code three,
# and the 108 line's KiB figure seven (the image below 1 GiB, a stack below
# 4 GiB and the heap's first region: below 5.3 GiB).
DOS_ERROR, RETURN_CODE, KIB = "88", "255", "4194303"

# Each line as the loader prints it: labels of loader.asm's texts and the
# parts the run fills in; the line end follows.
LINES = {
    102: [["t_load_error", "t_dos_version"]],
    103: [[PROGRAM, "t_colon", "t_low_memory"],
          [PROGRAM, "t_colon", "t_host_memory", HOST]],
    104: [[PROGRAM, "t_colon", "t_no_host_1", HOST_NAME, "t_no_host_2"]],
    105: [[PROGRAM, "t_colon", HOST, "t_not_started", DOS_ERROR, "t_close_paren"],
          [PROGRAM, "t_colon", HOST, "t_ran_1", RETURN_CODE, "t_ran_2"],
          [PROGRAM, "t_colon", HOST, "t_host_not_program"],
          [PROGRAM, "t_colon", HOST, "t_host_cut_short"],
          [PROGRAM, "t_colon", HOST, "t_host_is_self"]],
    106: [[PROGRAM, "t_colon", "t_no_switch"]],
    107: [[PROGRAM, "t_colon", "t_descriptors"]],
    108: [[PROGRAM, "t_colon", "t_ext_memory_1", KIB, "t_ext_memory_2"]],
    109: [[PROGRAM, "t_colon", "t_cannot_open"],
          [PROGRAM, "t_colon", "t_cannot_read"],
          ["t_load_error", "t_no_path"]],
    110: [["t_loader_cut"],
          [PROGRAM, "t_colon", "t_cut_short"],
          [PROGRAM, "t_colon", "t_not_image"]],
}


def main():
    texts = loader_texts.all_texts()
    printed = loader_texts.printed_texts()
    problems = []
    used = set()
    for code, lines in sorted(LINES.items()):
        for parts in lines:
            line = ""
            for part in parts:
                if part.startswith("t_"):
                    if part not in texts:
                        problems.append("%d: loader.asm has no text %s" % (code, part))
                        continue
                    used.add(part)
                    line += texts[part].rstrip("\0").rstrip("\r\n")
                else:
                    line += part
            if len(line) > COLUMNS:
                problems.append("%d: %d characters, over %d: %s" % (code, len(line), COLUMNS, line))
    for label in sorted(set(printed) - used):
        problems.append("%s (%r) is in no line of this check" % (label, printed[label]))
    return report("every loader line within %d columns for %s" % (COLUMNS, PROGRAM), problems)


if __name__ == "__main__":
    sys.exit(main())
