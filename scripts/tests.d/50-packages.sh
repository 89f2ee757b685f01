# The packages: scripts/dist builds them from the sources; their contents and
# the manual are checked, two more builds elsewhere must give the same bytes,
# and each package is unpacked into a fresh folder and run as a user runs it:
# WINDIGST under Wine from cmd, DOSDIGST in DOSBox with HDPMI32.EXE beside it
# (from ../shared/dos/hx; skipped without it) and WINDIGST's message on DOS.
set -euo pipefail
scripts/dist --build-root build/dist
python3 tests/packages/contents_test.py --build-root build/dist
timeout 900 python3 tests/packages/reproducible_test.py --work build/dist-repro
timeout 600 python3 tests/packages/wine_test.py --build-root build/dist --work build/packages-wine
status=0
timeout 300 python3 tests/packages/dosbox_test.py --build-root build/dist --work build/packages-dosbox || status=$?
if [ "$status" -eq 77 ]; then
    echo "the DOS package in DOSBox: SKIPPED (no ../shared/dos/hx/HDPMI32.EXE)"
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi
