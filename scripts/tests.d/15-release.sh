# The release build as users build it (-O3, warnings as errors), with the
# benchmarks: an optimiser's warnings show here and nowhere else.
set -euo pipefail
cmake --preset release >/dev/null
cmake --build --preset release
