#!/usr/bin/env python3
"""What the break checks read without a boot: BREAKAT S's words after W (when
a typed key was the shell's), the trial mark above FreeCOM's question, and
when the monitor takes a question as waiting (the cursor just after it, the
same on both sides of the screen read).

    python3 -m tests.freedos.break_words_test
"""
import unittest

from tests.freedos.break_calls_freedos import marked_trial
from tests.freedos.break_freedos import shell_took_it
from tests.freedos.key_presses import Monitor
from tests.harness import freedos_session as fd

QUESTION = b"Terminate batch file 'C:\\RUN.BAT' (Yes/No/All) ?"


class FakeMonitor(Monitor):
    """A monitor without QEMU: the screen and the cursor readings it is given."""

    def __init__(self, rows, cursors):
        self.rows = rows
        self.cursors = list(cursors)

    def screen(self):
        return self.rows

    def cursor(self):
        return self.cursors.pop(0)


class ShellTookIt(unittest.TestCase):
    def test_rows(self):
        rows = [
            ("ARRIVED BEFORE CALL 00000; NO KEY, 00984 CALLS", True),  # before the EXEC
            ("ARRIVED BEFORE CALL 00001; NO KEY, 00984 CALLS", True),  # taken inside the EXEC
            ("ARRIVED BEFORE CALL 00002; NO KEY, 00984 CALLS", False),  # taken in the program's call 1
            ("ARRIVED BEFORE CALL 00044; NO KEY, 00952 CALLS", False),
            ("ARRIVED BEFORE CALL 00000; KEY AT 00000 AX=4B00 CS=0A00 IP=0100", False),  # waited at the EXEC
            ("ARRIVED BEFORE CALL 00001; KEY AT 00001 AX=3000 CS=0941 IP=02DC", False),
            ("NO KEY, 00984 CALLS", False),  # never came in: not shown to be the shell's
            ("", False),  # no words (the boot ended)
        ]
        for words, expected in rows:
            with self.subTest(words=words):
                self.assertEqual(shell_took_it(words), expected)


class MarkedTrial(unittest.TestCase):
    def test_rows(self):
        screen = [b"TRIAL 3", b"banner", b"TRIAL 4", b"^C", QUESTION, b""]
        rows = [(screen, 4, 4), (screen, 2, 3), (screen, 1, 3), (screen, 0, None),
                ([b"TRIAL x", QUESTION], 1, None)]
        for rows_, row, expected in rows:
            with self.subTest(row=row, rows=rows_[:row]):
                self.assertEqual(marked_trial(rows_, row), expected)


class WaitingAt(unittest.TestCase):
    def test_rows(self):
        end = len(QUESTION)
        screen = [b"TRIAL 0", b"^C", QUESTION, b""]
        rows = [
            ("the cursor just after the question", [(2, end), (2, end)], True),
            ("the cursor one past it (a blank after the ?)", [(2, end + 1), (2, end + 1)], True),
            ("answered: the cursor on the next row", [(3, 0), (3, 0)], False),
            ("moved between the two readings", [(2, end), (3, 0)], False),
            ("the cursor inside the question's row", [(2, 5), (2, 5)], False),
            ("the cursor at the row's start (a carriage return alone)", [(2, 0), (2, 0)], False),
            ("the cursor on another row", [(1, 2), (1, 2)], False),
            ("the cursor below the screen read", [(30, 0), (30, 0)], False),
        ]
        for name, cursors, expected in rows:
            with self.subTest(name):
                waiting = FakeMonitor(screen, cursors).waiting_at(fd.BATCH_QUESTION)
                self.assertEqual(waiting is not None, expected)
                if expected:
                    self.assertEqual(waiting, (screen, cursors[0]))


if __name__ == "__main__":
    unittest.main()
