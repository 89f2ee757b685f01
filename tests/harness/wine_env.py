"""How the checks of windigest.exe start Wine: one prefix made for the test run,
no debug output, no menu entries or add-on installers, a 32-bit prefix.
"""
import os
import subprocess


def environment(prefix):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": os.path.abspath(prefix),
        "WINEDEBUG": "-all",
        "WINEARCH": "win32",
        # No desktop menu entries in the user's home, no Mono or Gecko download.
        "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=;mshtml=",
    })
    env.pop("DISPLAY", None)
    return env


def run(prefix, program, args, cwd, timeout=60, stdin=subprocess.DEVNULL, own_msvcrt=False, more_env=None):
    """Runs program under Wine with standard output and error captured; with
    own_msvcrt, the msvcrt.dll beside the program is loaded instead of Wine's;
    more_env: variables to add."""
    env = environment(prefix)
    if own_msvcrt:
        env["WINEDLLOVERRIDES"] += ";msvcrt=n"
    env.update(more_env or {})
    return subprocess.run(["wine", program] + list(args), cwd=cwd, env=env,
                          stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
