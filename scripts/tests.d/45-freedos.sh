# dosdigest.exe on FreeDOS in QEMU (tests/freedos): the dos-coff build, then the
# runner, the memory setups, the end-to-end table and the text screen, each
# boot under its own timeout. The DOS files come from ../shared/dos; without
# the FreeDOS floppy the whole stage is skipped.
set -euo pipefail
floppy=../shared/dos/freedos/boot-1440k.img
if [ ! -f "$floppy" ]; then
    echo "$floppy is not there: the checks of dosdigest.exe on FreeDOS are SKIPPED"
    exit 0
fi
# Configured as stage 40 configures it, so that the two stages share one build.
native=build/dev/src/platform/dos/dosdigest
settings=(-DDOSDIGEST_NATIVE=)
if [ -x "$native" ]; then settings=(-DDOSDIGEST_NATIVE="$PWD/$native"); fi
cmake --preset dos-coff "${settings[@]}" >/dev/null
cmake --build --preset dos-coff
# Each check bounds its boots; this bounds the stage as a whole.
timeout 600 ctest --test-dir build/dos-coff/tests/freedos --output-on-failure -j4
