#!/bin/sh
# bench/project_render_vs_sox.sh fails loudly: with a stand-in for the benchmark program that
# crashes, exits non-zero, reports an error, prints no figure, writes a wrong mix or changes a
# source, the script exits non-zero; with one that writes the right mix it passes. Sources of
# one second keep it short.
#   bench/tests/project_render_vs_sox_test.sh
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
script="$here/project_render_vs_sox.sh"
command -v sox >/dev/null || { echo "sox missing: skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: answers the script's calls as the benchmark does, as $FAKE_MODE says.
fake="$work/fake_bench"
cat >"$fake" <<'FAKE'
#!/bin/sh
set -eu
filter=$1
dir=$HALMORA_BENCH_WAV_DIR
echo 'name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message'
case "$filter" in
*BM_ProjectLoad*)
    echo '"BM_ProjectLoad/real_time",3,12.5,12.0,ms,,,,,'
    exit 0 ;;
esac
name='"BM_ProjectRender/workers:0/real_time"'
i=1
: >"$dir/mix-gains.txt"
inputs=""
left=""
right=""
while [ "$i" -le 64 ]; do
    echo "0.5 0.25" >>"$dir/mix-gains.txt"
    inputs="$inputs $dir/t$i.wav"
    left="${left:+$left,}$((2 * i - 1))v0.5"
    right="${right:+$right,}$((2 * i))v0.25"
    i=$((i + 1))
done
case "$FAKE_MODE" in
good)
    sox -M $inputs -b 32 -e floating-point "$dir/mix.wav" remix "$left" "$right"
    echo "$name,1,250.0,249.0,ms,,,,," ;;
crash)
    kill -SEGV $$ ;;
fails)
    exit 3 ;;
error)
    echo "$name,0,0,0,ms,,,,true,\"render failed\"" ;;
silent)
    sox -M $inputs -b 32 -e floating-point "$dir/mix.wav" remix "$left" "$right" ;;
wrongmix)
    sox -M $inputs -b 32 -e floating-point "$dir/mix.wav" remix "$left" "$right" vol 0.99
    echo "$name,1,250.0,249.0,ms,,,,," ;;
source)
    sox -M $inputs -b 32 -e floating-point "$dir/mix.wav" remix "$left" "$right"
    printf 'JUNK\0\0\0\0' >>"$dir/t7.wav" # behind the audio: the mix stays right
    echo "$name,1,250.0,249.0,ms,,,,," ;;
esac
FAKE
chmod +x "$fake"

failed=0
run() {
    mode=$1
    want=$2
    rm -rf "$work/wav"
    status=0
    FAKE_MODE=$mode HALMORA_BENCH_PROGRAM="$fake" HALMORA_BENCH_WAV_DIR="$work/wav" HALMORA_BENCH_SOURCE_SECONDS=1 \
        sh "$script" "$work" 1 >"$work/out" 2>&1 || status=$?
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL: $mode: the script failed ($status)"; cat "$work/out"; failed=$((failed + 1))
    elif [ "$want" = fail ] && { [ "$status" -eq 0 ] || ! grep -q '^project_render_vs_sox: ' "$work/out"; }; then
        echo "FAIL: $mode: the script passed or failed without saying why ($status)"; cat "$work/out"
        failed=$((failed + 1))
    else
        echo "ok: $mode: $(grep '^project_render_vs_sox: ' "$work/out" || tail -1 "$work/out")"
    fi
}
run good pass
for mode in crash fails error silent wrongmix source; do
    run "$mode" fail
done
total=7
echo "$((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
