# windigest.exe: the MinGW-w64 cross build, its form, its real-mode stub in
# DOSBox, its runs under Wine (end-to-end table, real files, a file over 2 GiB,
# tick scaling, screen mode in tmux) and the zip for Windows users.
set -euo pipefail
cmake --preset mingw >/dev/null
cmake --build --preset mingw
# Each check has its own timeout; this one bounds the stage as a whole.
timeout 1200 ctest --test-dir build/mingw/tests/exe-win32 --output-on-failure -j4
