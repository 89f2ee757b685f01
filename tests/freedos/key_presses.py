"""Keys pressed on FreeDOS in QEMU while a run is under way, through QEMU's
monitor (freedos_session.Session's `during`): the text screen is read from
the guest's memory at B800h, so a script waits for what the screen shows,
presses a key and waits again.
"""
import os
import socket
import tempfile
import time

COLUMNS, ROWS = 80, 25
TEXT_MEMORY = 0xB8000
PROMPT = b"(qemu) "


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

    def screen(self):
        """The text rows of the screen, trailing blanks cut."""
        path = os.path.join(self.command_dir, "screen.bin")
        self.command('pmemsave %d %d "%s"' % (TEXT_MEMORY, 2 * COLUMNS * ROWS, path))
        with open(path, "rb") as f:
            cells = f.read()
        return [bytes(cells[2 * (r * COLUMNS + c)] for c in range(COLUMNS)).rstrip()
                for r in range(len(cells) // (2 * COLUMNS))]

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

    def close(self):
        self.socket.close()
