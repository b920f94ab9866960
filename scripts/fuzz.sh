#!/bin/sh
# Runs one fuzz target for longer than CI's share: scripts/fuzz.sh <target> [seconds] [preset]
# (default one hour, the ci preset's build). The target keeps what it finds in its corpus folder
# beside the program (the folder CTest's short runs use as well) and starts from its seeds; a
# crash leaves its input as crash-<hash> in the current folder. Build the preset first:
#   cmake --preset ci && cmake --build --preset ci --target <target>
set -eu
target=${1:?usage: scripts/fuzz.sh <target> [seconds] [preset]}
seconds=${2:-3600}
preset=${3:-ci}
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(find "$root/build/$preset/src" -type f -perm -u+x -name "$target" | head -n 1)
if [ -z "$program" ]; then
    echo "fuzz.sh: $target is not built in build/$preset (cmake --build --preset $preset --target $target)" >&2
    exit 1
fi
corpus="$(dirname "$program")/${target}_corpus"
mkdir -p "$corpus"
seeds=$(find "$root/src" -type d -path "*/fuzz_seeds/$target" | head -n 1)
# The same user folders as the CTest run: nothing of the fuzzer lands in your own settings.
home="$root/build/$preset/testhome/fuzz.$target"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=offscreen
exec "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus" ${seeds:+"$seeds"}
