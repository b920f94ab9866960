#!/usr/bin/env bash
# Lists the neighbours that are still pending stand-ins: name, then the file that holds it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git grep --untracked -n -o 'HALMORA_PENDING("[^"]*")' -- src \
  | sed -E 's/^([^:]*):([0-9]+):HALMORA_PENDING\("([^"]*)"\)/\3\t\1:\2/' | sort
echo "$(git grep --untracked -o 'HALMORA_PENDING("' -- src | wc -l) pending" >&2
