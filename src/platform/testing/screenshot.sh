#!/bin/sh
# Builds the controls demo and takes a picture of it under Xvfb, for people to look at:
#   src/platform/testing/screenshot.sh [out.png] [preset]
# HALMORA_DPI=192 in the environment shows it at 200 %.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build/window-demo.png"}
preset=${2:-dev}
cd "$root"
[ -d "build/$preset" ] || cmake --preset "$preset"
cmake --build --preset "$preset" --target halmora_window_demo -j 3
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 2048x1536x24" "build/$preset/src/platform/testing/halmora_window_demo" "$out"
echo "wrote $out"
