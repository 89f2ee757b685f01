#!/bin/sh
# Compiles one C++ file for dosdigest.exe: the i686 code generator writes
# assembly, which the DOS linker's assembler turns into a COFF object.
#   coff-compile.sh ASSEMBLER COMPILER ARGS... -o OBJECT -c SOURCE
# That assembler reads ".align N" as a power of two where the compiler meant
# bytes, so those lines become ".balign N" on the way.
set -eu
assembler=$1
shift
object=
previous=
for argument do
    shift
    if [ "$previous" = "-o" ]; then
        object=$argument
        set -- "$@" "$argument.s"
    elif [ "$argument" = "-c" ]; then
        set -- "$@" -S
    else
        set -- "$@" "$argument"
    fi
    previous=$argument
done
[ -n "$object" ] || { echo "coff-compile.sh: no -o OBJECT given" >&2; exit 2; }
"$@"
sed 's/^\([[:space:]]*\)\.align[[:space:]]/\1.balign /' "$object.s" > "$object.coff.s"
"$assembler" --32 -o "$object" "$object.coff.s"
