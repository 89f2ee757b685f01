# dosdigest.exe: the dos-coff cross build, its form and loader settings, and the
# loader in DOSBox without a DPMI host; with DPMI_HOST=path of a DPMI host
# program (HDPMI32.EXE), also the run time, the end-to-end table (against the
# native dosdigest when stage 10 built it) and the screen, in DOSBox.
set -euo pipefail
native=build/dev/src/platform/dos/dosdigest
settings=(-DDOSDIGEST_NATIVE=)
if [ -x "$native" ]; then settings=(-DDOSDIGEST_NATIVE="$PWD/$native"); fi
cmake --preset dos-coff "${settings[@]}" >/dev/null
cmake --build --preset dos-coff
if [ -z "${DPMI_HOST:-}" ]; then
    echo "DPMI_HOST is not set: the checks of dosdigest.exe under a DPMI host in DOSBox are SKIPPED"
fi
# Each check has its own timeout; this one bounds the stage as a whole.
timeout 1200 ctest --test-dir build/dos-coff/tests/dos-exe --output-on-failure -j4
