# The native tests once more, under the sanitizers, in a build whose file
# buffers are shrunk (DIGEST_SMALL_SIZES: the transfer buffer and a DOS
# stream's buffer 2 KiB, the block of long reads 7.5 KiB, a result file's
# buffer 64 bytes), so that short files already cross every buffer's edge and
# the fault rows meet each path in many pieces.
set -euo pipefail
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset small >/dev/null
cmake --build --preset small
ctest --preset small
