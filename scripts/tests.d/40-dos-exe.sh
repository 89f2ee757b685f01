# dosdigest.exe: the dos-coff cross build, its form and loader settings, and in
# DOSBox the loader's rows, the run time, the end-to-end table (against a native
# dosdigest that this stage builds itself) and the screen. The DPMI host is
# DPMI_HOST, by default ../shared/dos/hx/HDPMI32.EXE when that file is there;
# without one the checks that need it say SKIPPED.
set -euo pipefail
source scripts/skipped.sh
shared_host=${SHARED_DOS:-../shared/dos}/hx/HDPMI32.EXE
if [ -z "${DPMI_HOST:-}" ] && [ -f "$shared_host" ]; then
    DPMI_HOST=$(cd "$(dirname "$shared_host")" && pwd)/HDPMI32.EXE
fi
export DPMI_HOST=${DPMI_HOST:-}

# The native dosdigest to compare the DOSBox runs with, in a tree of its own.
cmake -S . -B build/dos-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIGEST_TESTS=OFF >/dev/null
cmake --build build/dos-native --target dosdigest -j8
native=$PWD/build/dos-native/src/platform/dos/dosdigest

cmake --preset dos-coff -DDOSDIGEST_NATIVE="$native" >/dev/null
cmake --build --preset dos-coff -j8
if [ -z "$DPMI_HOST" ]; then
    skipped "no DPMI host (DPMI_HOST unset, $shared_host absent): the checks of dosdigest.exe under it"
else
    echo "DPMI host: $DPMI_HOST"
fi
# Each check has its own timeout; this one bounds the stage as a whole.
timeout 1200 ctest --test-dir build/dos-coff/tests/dos_exe --output-on-failure -j4
