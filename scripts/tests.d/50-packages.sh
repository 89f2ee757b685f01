# The packages: scripts/dist builds them from the sources; their contents and
# the manual are checked, two more builds elsewhere must give the same bytes,
# and each package is unpacked into a fresh folder and run as a user runs it:
# WINDIGST under Wine from cmd; DOSDIGST with HDPMI32.EXE beside it, no host
# resident, in DOSBox and on FreeDOS in QEMU under JEMMEX, and WINDIGST's
# message there without HX; WINDIGST under HX (HDPMI32 -r, HXLDR32) in DOSBox
# and on FreeDOS with nothing but HX's runtime and the zip's own files (its
# DOS\MSVCRT.DLL copied beside the program, or its folder on PATH, and left
# alone: HX's loader then finds none). Then every example of the manual runs as
# written on the platforms it names (tests/packages/manual_examples_test.py).
# The DOS files come from ../shared/dos; without them those runs are skipped,
# each with its reason.
set -euo pipefail
source scripts/skipped.sh
scripts/dist --build-root build/dist
python3 -m tests.packages.contents_test --build-root build/dist
timeout 900 python3 -m tests.packages.reproducible_test --work build/dist-repro
timeout 600 python3 -m tests.packages.wine_test --build-root build/dist --work build/packages-wine

# 77: a DOS file from ../shared/dos is absent; the check said which (under
# CI the check itself fails instead, and so would this).
skippable() {
    local status=0
    "$@" || status=$?
    if [ "$status" -eq 77 ]; then
        skipped "no file of ../shared/dos for: $*"
    elif [ "$status" -ne 0 ]; then
        exit "$status"
    fi
}
for runner in dosbox freedos; do
    skippable timeout 300 python3 -m tests.packages.dos_test --build-root build/dist \
        --work "build/packages-dos-$runner" --runner "$runner"
done

for runner in dosbox freedos; do
    skippable timeout 300 python3 -m tests.packages.hx_test --build-root build/dist --runner "$runner"
done

# Every example line of the manual, on DOSBox, FreeDOS, Wine and HX (in DOSBox
# and on FreeDOS).
skippable timeout 900 python3 -m tests.packages.manual_examples_test --build-root build/dist
