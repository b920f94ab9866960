#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on its embedded defaults.
# Arguments are passed to the program.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
scripts/install-deps.sh
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)" --target Halmora_x64
exec build/run/src/app/Halmora_x64 "$@"
