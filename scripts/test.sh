#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs the whole test
# suite, fuzz targets included (each for a bounded time). Extra arguments go to ctest.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs" --no-tests=error "$@"
