#!/usr/bin/env bash
# Runs every GoogleTest binary of a build as one process, in its own folder and with the test
# environment CTest gives it, so that a test depending on what an earlier one left behind fails.
# Usage: run-test-binaries.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
export ZENTROVA_TEST_TMP="$build/test-tmp"
mkdir -p "$ZENTROVA_TEST_TMP"

found=0
while IFS= read -r binary; do
    found=1
    echo "-- $(basename "$binary")"
    log=$(mktemp)
    if ! (cd "$(dirname "$binary")" && "$binary" --gtest_brief=1) >"$log" 2>&1; then
        cat "$log"
        rm -f "$log"
        echo "$(basename "$binary") failed when run as one process" >&2
        exit 1
    fi
    grep -E "^\[  PASSED  \]" "$log"
    rm -f "$log"
done < <(find "$build/tests" -type f -executable -name 'test_*' | sort)
if [[ $found == 0 ]]; then
    echo "no test binaries in $build/tests" >&2
    exit 1
fi
