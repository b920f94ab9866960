#!/bin/sh
# Builds the class library's MDI demonstration and takes a picture of it under Xvfb:
#   src/platform/mfc/wnd/tests/screenshot.sh [out.png] [preset]
set -eu
root=$(cd "$(dirname "$0")/../../../../.." && pwd)
out=${1:-"$root/build/mfc-demo.png"}
preset=${2:-dev}
cd "$root"
[ -d "build/$preset" ] || cmake --preset "$preset"
cmake --build --preset "$preset" --target halmora_mfc_demo -j 3
unset QT_QPA_PLATFORM
HALMORA_RESOURCE_DIR="$root/resources" xvfb-run -a -s "-screen 0 2048x1536x24" \
  "build/$preset/src/platform/mfc/wnd/tests/halmora_mfc_demo" "$out"
echo "wrote $out"
