#!/usr/bin/env bash
# Runs every GoogleTest binary of a build as one process, in its own folder and with the test
# environment CTest gives it, so that a test depending on what an earlier one left behind fails.
# The binaries run side by side, as many at once as there are processors, but for those whose
# tests must run alone (CTest's RUN_SERIAL: their clicks wait fixed times for the program, which
# a busy machine can outlast): they run first, one at a time, with nothing beside them.
# Usage: run-test-binaries.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
export ZENTROVA_TEST_TMP="$build/test-tmp"
mkdir -p "$ZENTROVA_TEST_TMP"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

mapfile -t binaries < <(find "$build/tests" -type f -executable -name 'test_*' | sort)
if ((${#binaries[@]} == 0)); then
    echo "no test binaries in $build/tests" >&2
    exit 1
fi
mapfile -t alone < <(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for binary in sorted({test["command"][0] for test in json.load(sys.stdin)["tests"]
                      if any(p["name"] == "RUN_SERIAL" and p["value"] for p in test.get("properties", []))}):
    print(binary)')

# Runs one binary into its log; prints its result, or its whole log when it fails.
run_binary() {
    local binary=$1 log
    log=$logs/$(basename "$binary").log
    if ! (cd "$(dirname "$binary")" && "$binary" --gtest_brief=1) >"$log" 2>&1; then
        echo "-- $(basename "$binary")"
        cat "$log"
        echo "$(basename "$binary") failed when run as one process" >&2
        return 1
    fi
    echo "-- $(basename "$binary") $(grep -E '^\[  PASSED  \]' "$log")"
}
export -f run_binary
export logs

for binary in "${alone[@]}"; do
    run_binary "$binary"
done
for binary in "${binaries[@]}"; do
    [[ " ${alone[*]} " == *" $binary "* ]] || printf '%s\0' "$binary"
done | xargs -0 -r -n 1 -P "$(nproc)" bash -c 'run_binary "$1"' _
