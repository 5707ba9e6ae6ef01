#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build (assertions on), one
# test per process and then each test binary as one process, the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the suites that run threads under
# ThreadSanitizer, then the fuzzers for a bounded time. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export ZENTROVA_TEST_TMP=${ZENTROVA_TEST_TMP:-}

echo "== Release build and tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 900

echo "== Each test binary as one process"
# One process per test hides state an earlier test leaves behind; a whole run shows it.
bash scripts/run-test-binaries.sh build/test

echo "== Sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTROVA_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 1800 -LE no-sanitize

echo "== Thread sanitizer build and tests"
# Only the test folders marked THREADS are built here.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTROVA_TSAN=ON -DZENTROVA_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 1800 -LE 'no-sanitize|no-tsan'

if [[ -n "$(ls tests/fuzz/*.cpp 2>/dev/null)" ]]; then
    echo "== Fuzzers (bounded)"
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZENTROVA_FUZZERS=ON -DZENTROVA_TESTS=OFF -DZENTROVA_BENCHMARKS=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs"
    bash scripts/run-fuzzers.sh build/fuzz "${ZENTROVA_FUZZ_SECONDS:-60}"
fi
echo "== All tests passed"
