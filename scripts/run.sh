#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTROVA_TESTS=OFF -DZENTROVA_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target zentrova
exec build/release/bin/zentrova "$@"
