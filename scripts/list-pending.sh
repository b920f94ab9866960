#!/usr/bin/env bash
# Lists the neighbours that are still pending stand-ins: name, then the file that holds it.
# The summary (on standard error) counts them, and the owner tables' slots, those whose default
# is a stand-in no owner fills at start-up, and the call sites (scripts/pending-summary.py).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# HALMORA_PENDING_RT marks the stand-ins that real-time threads call.
git grep --untracked -n -o -E 'HALMORA_PENDING(_RT)?\("[^"]*"\)' -- src \
  | sed -E 's/^([^:]*):([0-9]+):HALMORA_PENDING(_RT)?\("([^"]*)"\)/\4\t\1:\2/' | sort
echo "$(git grep --untracked -o -E 'HALMORA_PENDING(_RT)?\("' -- src | wc -l) pending" >&2
python3 scripts/pending-summary.py >&2
