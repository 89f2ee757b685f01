# windigest.exe: the MinGW-w64 cross build, its form, its real-mode stub in
# DOSBox, its runs under Wine (end-to-end table, real files, a file over 2 GiB,
# tick scaling, screen mode in tmux, our MSVCRT.DLL for DOS against Wine's), the
# zip for Windows users, and its runs on DOS under HX in DOSBox (with HX from
# ../shared/dos/hx or HX_DIR=path; skipped without it). Its runs under HX on
# FreeDOS in QEMU (label "freedos") are stage 45's.
set -euo pipefail
source scripts/skipped.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw
if [ -z "${HX_DIR:-}" ] && [ ! -f "${SHARED_DOS:-../shared/dos}/hx/DKRNL32.DLL" ]; then
    skipped "no HX runtime in ${SHARED_DOS:-../shared/dos}/hx and no HX_DIR: the checks of windigest.exe under HX"
fi
# Each check has its own timeout; this one bounds the stage as a whole.
timeout 1200 ctest --test-dir build/mingw/tests/exe_win32 --output-on-failure -j4 -LE freedos
