# The DOS programs on FreeDOS in QEMU. dosdigest.exe (tests/freedos): the
# dos-coff build, then the runner, the memory setups, the loader's rows, the
# end-to-end table and the text screen. windigest.exe under HX
# (tests/exe_win32/hx, label "freedos"): the mingw build (stage 30's, so nothing
# to do after it), then the end-to-end table, the screen, the clock and the stub
# without HX. Each boot has its own timeout. The DOS files come from
# ../shared/dos; without the FreeDOS floppy the whole stage is skipped.
set -euo pipefail
source scripts/skipped.sh
floppy=${SHARED_DOS:-../shared/dos}/freedos/boot-1440k.img
if [ ! -f "$floppy" ]; then
    skipped "$floppy is not there: the checks of the DOS programs on FreeDOS"
    exit 0
fi
# The native dosdigest to compare with and the dos-coff build, made as stage
# 40 makes them (the same trees: after stage 40 there is nothing left to build).
cmake -S . -B build/dos-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIGEST_TESTS=OFF >/dev/null
cmake --build build/dos-native --target dosdigest -j8
native=$PWD/build/dos-native/src/platform/dos/dosdigest
cmake --preset dos-coff -DDOSDIGEST_NATIVE="$native" >/dev/null
cmake --build --preset dos-coff -j8
cmake --preset mingw >/dev/null
cmake --build --preset mingw
# Each check bounds its boots; this bounds the stage as a whole. The rows
# labelled "long" (a 3 GiB file hashed in QEMU) are left to be run by hand.
# Checks run side by side, at most one a core up to four (a check may boot two
# machines): more QEMUs than cores make every boot slower than its timeout.
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
timeout 1200 ctest --test-dir build/dos-coff/tests/freedos --output-on-failure -j"$jobs" -LE long
timeout 1200 ctest --test-dir build/mingw/tests/exe_win32 --output-on-failure -j"$jobs" -L freedos -LE long
