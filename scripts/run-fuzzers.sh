#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded time, side by side, on a scratch copy of its
# seed corpus. Fails when any of them finds a crash, a leak, a time-out or an allocation beyond
# the limit, and on any sanitizer report in its log even where the fuzzer still exits with 0.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pids=()
names=()
for fuzzer in "$build"/fuzz/fuzz_*; do
    name=$(basename "$fuzzer")
    name=${name#fuzz_}
    mkdir -p "$scratch/$name/corpus" "$scratch/$name/artifacts"
    if [[ -d "$root/tests/fuzz/corpus/$name" ]]; then
        cp -r "$root/tests/fuzz/corpus/$name/." "$scratch/$name/corpus/"
    fi
    "$fuzzer" "$scratch/$name/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -timeout=20 -artifact_prefix="$scratch/$name/artifacts/" \
        >"$scratch/$name/log" 2>&1 &
    pids+=($!)
    names+=("$name")
done

# What any sanitizer prints when it reports, whether or not it stops the process.
reports='runtime error:|(ERROR|WARNING): [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer|ERROR: libFuzzer'

failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}" && ! grep -Eq "$reports" "$scratch/${names[$i]}/log"; then
        echo "fuzz ${names[$i]}: $(grep -Eo '#[0-9]+[[:space:]]+DONE.*' "$scratch/${names[$i]}/log" | tail -n 1)"
    else
        echo "fuzz ${names[$i]}: FAILED"
        tail -n 60 "$scratch/${names[$i]}/log"
        ls -l "$scratch/${names[$i]}/artifacts"
        failed=1
    fi
done
exit $failed
