# The native programs over their stand-ins, with the unit, driver, side and
# end-to-end tests.
set -euo pipefail
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev
