#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build (assertions on), one
# test per process and then each test binary as one process, the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the suites that run threads under
# ThreadSanitizer, then the fuzzers for a bounded time. Exits non-zero on the first failure.
# Each pass prints its wall time and the CPU time (user + sys) of what it ran.
set -euo pipefail
cd "$(dirname "$0")/.."

# CPU time of the finished processes this shell waited for (and theirs), in clock ticks.
waited_cpu_ticks() {
    local stat fields
    read -r stat </proc/$$/stat
    stat=${stat##*) }
    read -ra fields <<<"$stat"
    echo $((fields[13] + fields[14]))
}
minutes() {
    printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}
ticks_per_second=$(getconf CLK_TCK)
command_start=$SECONDS
command_cpu=$(waited_cpu_ticks)
# Runs a pass (the command after its name) and reports its cost.
pass() {
    local name=$1 start=$SECONDS cpu
    shift
    cpu=$(waited_cpu_ticks)
    "$@"
    echo "-- $name: $(minutes $((SECONDS - start))) wall," \
        "$(minutes $((($(waited_cpu_ticks) - cpu) / ticks_per_second))) CPU"
}

pass "install" bash scripts/install-deps.sh

jobs=$(nproc)
export ZENTROVA_TEST_TMP=${ZENTROVA_TEST_TMP:-}

# Every build goes through the compiler cache. Its keys hold paths relative to this clone, so a
# clone in another folder, or a developer's own build of the same sources, hits the same entries.
# The cache keeps at least the four builds; a larger bound set for it stays.
export CCACHE_BASEDIR=$PWD
# Line tables (-g1) would make ccache key every object on the build folder too; the compile folder
# they record is then the first builder's, which only a debugger reads.
export CCACHE_NOHASHDIR=1
# The test binaries include GoogleTest precompiled, which ccache caches only when it may overlook
# the macros and time stamps inside, and the precompiled header's own time stamp: it is always new.
sloppiness=$(ccache --get-config sloppiness)
export CCACHE_SLOPPINESS=${sloppiness:+$sloppiness,}pch_defines,time_macros,include_file_mtime,include_file_ctime
if (($(numfmt --from=iec "$(ccache --get-config max_size)") < $(numfmt --from=iec 10G))); then
    export CCACHE_MAXSIZE=10G
fi
configure() {
    cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

echo "== Release build and tests"
configure -B build/test
pass "Release build" cmake --build build/test -j "$jobs"
pass "Release tests" ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 900

echo "== Each test binary as one process"
# One process per test hides state an earlier test leaves behind; a whole run shows it.
pass "each test binary" bash scripts/run-test-binaries.sh build/test

echo "== Sanitizer build and tests"
configure -B build/asan -DZENTROVA_SANITIZE=ON
pass "sanitizer build" cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    pass "sanitizer tests" ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 1800 -LE no-sanitize

echo "== Thread sanitizer build and tests"
# Only the test folders marked THREADS are built here.
configure -B build/tsan -DZENTROVA_TSAN=ON -DZENTROVA_BENCHMARKS=OFF
pass "thread sanitizer build" cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    pass "thread sanitizer tests" ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 1800 -LE 'no-sanitize|no-tsan'

if [[ -n "$(ls tests/fuzz/*.cpp 2>/dev/null)" ]]; then
    echo "== Fuzzers (bounded)"
    CC=clang-14 CXX=clang++-14 configure -B build/fuzz -DZENTROVA_FUZZERS=ON -DZENTROVA_TESTS=OFF -DZENTROVA_BENCHMARKS=OFF
    pass "fuzz build" cmake --build build/fuzz -j "$jobs"
    pass "fuzzers" bash scripts/run-fuzzers.sh build/fuzz "${ZENTROVA_FUZZ_SECONDS:-60}"
fi
echo "-- whole command: $(minutes $((SECONDS - command_start))) wall," \
    "$(minutes $((($(waited_cpu_ticks) - command_cpu) / ticks_per_second))) CPU"
echo "== All tests passed"
