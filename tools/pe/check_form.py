#!/usr/bin/env python3
"""Checks that a linked image has windigest.exe's form, so that the build stops
on a program that would need a DLL that the platform does not have:

    check_form.py windigest.exe

PE32 for i386, console subsystem, subsystem and OS version 4.0, a stack of
1 MiB reserved and committed, no symbols or debug information, and from
KERNEL32.dll and msvcrt.dll only the functions that the program calls (a DOS
user's msvcrt.dll, or HX's kernel32, need have no more). Prints each problem
and exits with 1 when there is one.
"""
import sys

from tools.pe import pe_image

MACHINE_I386 = 0x14C
SUBSYSTEM_CONSOLE = 3
STACK = 1 << 20
# What the program calls, by DLL (names lower case): the console, the clock
# and the error mode of kernel32; msvcrt's argument vector, streams, exclusive
# create (with errno), text conversions, heap and exit.
IMPORTS = {
    "kernel32.dll": {
        "DeleteFileA", "FillConsoleOutputAttribute", "FillConsoleOutputCharacterA", "GetConsoleScreenBufferInfo",
        "GetFileType", "GetStdHandle", "GetTickCount", "QueryPerformanceCounter", "QueryPerformanceFrequency",
        "ScrollConsoleScreenBufferA", "SetConsoleCursorPosition", "SetConsoleWindowInfo", "SetErrorMode",
        "WriteConsoleOutputA", "WriteFile",
    },
    "msvcrt.dll": {
        "__getmainargs", "_close", "_errno", "_fdopen", "_fileno", "_open", "_telli64", "_ui64toa", "_ultoa", "exit",
        "fclose", "fflush", "fopen", "fread", "free", "fseek", "ftell", "fwrite", "malloc", "setvbuf", "toupper",
    },
}
DLLS = set(IMPORTS)


def problems_of(form):
    problems = []
    if form.machine != MACHINE_I386:
        problems.append("machine 0x%X, not i386" % form.machine)
    if form.subsystem != SUBSYSTEM_CONSOLE:
        problems.append("subsystem %d, not the console" % form.subsystem)
    if form.subsystem_version != (4, 0):
        problems.append("subsystem version %d.%d, not 4.0" % form.subsystem_version)
    if form.os_version != (4, 0):
        problems.append("OS version %d.%d, not 4.0" % form.os_version)
    if (form.stack_reserve, form.stack_commit) != (STACK, STACK):
        problems.append("stack reserve 0x%X and commit 0x%X, not 1 MiB each"
                        % (form.stack_reserve, form.stack_commit))
    for dll in sorted(form.imports):
        if dll.lower() not in DLLS:
            problems.append("imports from %s: %s" % (dll, ", ".join(form.imports[dll])))
            continue
        others = sorted(set(form.imports[dll]) - IMPORTS[dll.lower()])
        if others:
            problems.append("imports from %s what the program does not call: %s" % (dll, ", ".join(others)))
    debug = [name for name in form.section_names if name.startswith(".debug") or name.startswith("/")]
    if form.symbol_table != 0 or debug:
        problems.append("carries symbols or debug information (%s)"
                        % ", ".join(debug + (["a symbol table"] if form.symbol_table else [])))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        image = f.read()
    try:
        problems = problems_of(pe_image.read_form(image))
    except pe_image.ImageError as error:
        problems = [str(error)]
    for problem in problems:
        print("check_form: %s: %s" % (sys.argv[1], problem), file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
