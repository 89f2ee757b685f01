"""Keys pressed on FreeDOS in QEMU while a run is under way, through QEMU's
monitor (freedos_session.Session's `during`): the text screen is read from
the guest's memory at B800h, so a script waits for what the screen shows,
presses a key and waits again.
"""
import os
import shutil
import socket
import tempfile
import time

COLUMNS, ROWS = 80, 25
TEXT_MEMORY = 0xB8000
BIOS_TICKS = 0x46C
BIOS_CURSOR = 0x450  # page 0's cursor: the column's byte, then the row's
PROMPT = b"(qemu) "
# QEMU's key names for what a command line holds besides letters and digits
# (a US keyboard, as FreeDOS's default).
KEY_NAMES = {" ": "spc", "\\": "backslash", ".": "dot", ":": "shift-semicolon", ">": "shift-dot",
             "-": "minus", "@": "shift-2", "%": "shift-5", "_": "shift-minus", "/": "slash",
             "\r": "ret"}
TYPING_HOLD_MS = 10  # each key down this long: QEMU plays the presses one after another
SHELL_PROMPT = b"C:\\>"  # FreeCOM's prompt in C:\ (no PROMPT set)


def key_name(character):
    if character in KEY_NAMES:
        return KEY_NAMES[character]
    if character.isdigit() or character.islower():
        return character
    if character.isupper():
        return "shift-" + character.lower()
    raise ValueError("no key for %r" % character)


class Monitor:
    """QEMU's human monitor on a unix socket."""

    def __init__(self, path, wait=20.0):
        end = time.monotonic() + wait
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.socket.connect(path)
                break
            except OSError:
                self.socket.close()
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)
        # A loaded machine may keep the monitor's answer for seconds; a wait
        # that gave up on it would press the next key out of turn.
        self.socket.settimeout(90)
        self.command_dir = tempfile.mkdtemp(prefix="monitor-")
        self._until_prompt()

    def _until_prompt(self):
        said = b""
        while not said.endswith(PROMPT):
            piece = self.socket.recv(4096)
            if not piece:
                raise OSError("the monitor closed")
            said += piece
        return said

    def command(self, text):
        self.socket.sendall(text.encode() + b"\n")
        return self._until_prompt()

    def press(self, key):
        """A key by QEMU's name: "ctrl-c", "ctrl-pause", "n", "ret"."""
        self.command("sendkey %s" % key)

    def type(self, text):
        """Types text as keys ("\r" is Enter), each held TYPING_HOLD_MS."""
        for character in text:
            self.command("sendkey %s %d" % (key_name(character), TYPING_HOLD_MS))

    def typed_shown(self, text, seconds=30):
        """True once the screen's last row with text ends with text (the shell
        echoed every key typed, so QEMU has played them all); False after
        seconds. The keys' releases get time to follow."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shown = [row for row in self.screen() if row]
            if shown and shown[-1].endswith(text):
                time.sleep(5 * TYPING_HOLD_MS / 1000)
                return True
            time.sleep(0.02)
        return False

    def screen(self):
        """The text rows of the screen, trailing blanks cut."""
        path = os.path.join(self.command_dir, "screen.bin")
        self.command('pmemsave %d %d "%s"' % (TEXT_MEMORY, 2 * COLUMNS * ROWS, path))
        with open(path, "rb") as f:
            cells = f.read()
        return [bytes(cells[2 * (r * COLUMNS + c)] for c in range(COLUMNS)).rstrip()
                for r in range(len(cells) // (2 * COLUMNS))]

    def ticks(self):
        """The BIOS's timer tick count (18.2 a second), read from the guest's
        memory: the guest's own time, which a loaded machine can hold back
        from the wall clock's."""
        said = self.command("xp /1wx %d" % BIOS_TICKS).decode(errors="replace")
        return int(said.split(":")[-1].split()[0], 16)

    def cursor(self):
        """The cursor's (row, column) on page 0, as the BIOS keeps it."""
        said = self.command("xp /1hx %d" % BIOS_CURSOR).decode(errors="replace")
        word = int(said.split(":")[-1].split()[0], 16)
        return word >> 8, word & 0xFF

    def waiting_at(self, text):
        """(rows, cursor) while the row under the cursor shows text and the
        cursor waits just after it, as a question waits for its answer (once
        answered the shell goes to the next row); else None. The cursor is
        read on both sides of the screen: the guest runs on meanwhile."""
        cursor = self.cursor()
        rows = self.screen()
        if self.cursor() != cursor or cursor[0] >= len(rows):
            return None
        line = rows[cursor[0]]
        if text not in line or cursor[1] not in (len(line), len(line) + 1):
            return None
        return rows, cursor

    def answer(self, text, key, seconds=30, again_after=15):
        """Presses key for the question showing text, once it waits (up to
        seconds); again only while that same question still waits again_after
        seconds on: a key that lands before the shell reads its answer is
        dropped with what was typed ahead. The number of presses (0: no
        question waited)."""
        end = time.monotonic() + seconds
        waiting = self.waiting_at(text)
        while waiting is None and time.monotonic() < end:
            time.sleep(0.05)
            waiting = self.waiting_at(text)
        presses, pressed = 0, 0.0
        while waiting is not None and self.waiting_at(text) == waiting:
            if presses == 0 or time.monotonic() > pressed + again_after:
                self.press(key)
                presses, pressed = presses + 1, time.monotonic()
            time.sleep(0.05)
        return presses

    def wait_for(self, text, seconds):
        """True once some row shows text, polling the screen; False after seconds."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                if any(text in row for row in self.screen()):
                    return True
            except OSError:
                return False
            time.sleep(0.1)
        return False

    def at_prompt(self):
        """True when the screen's last row with text is the shell's empty prompt."""
        shown = [row for row in self.screen() if row]
        return bool(shown) and shown[-1] == SHELL_PROMPT

    def close(self):
        self.socket.close()
        shutil.rmtree(self.command_dir, ignore_errors=True)
