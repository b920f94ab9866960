#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs the whole test
# suite, fuzz targets included (each for a bounded time). Extra arguments go to ctest.
# The wall-clock seconds of each phase go to build/ci/phases.txt for scripts/ci-times.py.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs=$(nproc)
phases=build/ci/phases.txt

now() { echo "${EPOCHREALTIME/./}"; } # microseconds
phase() { # name start
  local us=$(($(now) - $2))
  mkdir -p "$(dirname "$phases")"
  printf '%s %d.%06d\n' "$1" $((us / 1000000)) $((us % 1000000)) >>"$phases"
}

t=$(now)
scripts/install-deps.sh
rm -f "$phases"
phase install "$t"
t=$(now)
cmake --preset ci >/dev/null
# The program's own build (optimised, without tests) must configure too: scripts/run.sh uses it.
cmake --preset run >/dev/null
phase configure "$t"
t=$(now)
cmake --build --preset ci -j "$jobs"
phase build "$t"
t=$(now)
status=0
ctest --preset ci -j "$jobs" --no-tests=error "$@" || status=$?
phase test "$t"
exit $status
