# The libFuzzer targets (clang, ASan, UBSan), about 20 s each from their seeds.
set -euo pipefail
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzz/run-fuzzers 20
