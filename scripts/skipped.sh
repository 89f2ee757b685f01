# Sourced by the stages of scripts/tests.d. A
# platform check that cannot run is said so by hand and fails the run under
# CI (CI=true, or DIGEST_REQUIRE_PLATFORMS=1 as .ci/run sets), as
# tests/harness/support.py's skip() does for the checks themselves.
platforms_required() {
    case "${CI:-}" in true|TRUE|True|1) return 0 ;; esac
    [ "${DIGEST_REQUIRE_PLATFORMS:-}" = 1 ]
}

skipped() {
    if platforms_required; then
        echo "FAIL $1: not run (under CI no platform check may be skipped)"
        exit 1
    fi
    echo "SKIPPED $1"
}
