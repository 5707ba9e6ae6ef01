#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build (assertions on), then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers for a
# bounded time. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export ZENTROVA_TEST_TMP=${ZENTROVA_TEST_TMP:-}

echo "== Release build and tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 900

echo "== Sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTROVA_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 1800 -LE no-sanitize

if [[ -n "$(ls tests/fuzz/*.cpp 2>/dev/null)" ]]; then
    echo "== Fuzzers (bounded)"
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZENTROVA_FUZZERS=ON -DZENTROVA_TESTS=OFF -DZENTROVA_BENCHMARKS=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs"
    bash scripts/run-fuzzers.sh build/fuzz "${ZENTROVA_FUZZ_SECONDS:-60}"
fi
echo "== All tests passed"
