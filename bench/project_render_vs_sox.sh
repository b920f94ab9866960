#!/bin/sh
# The whole offline render of 64 stereo 16-bit 48 kHz WAV files of 60 s against sox on the same
# files: writes the files with sox (once), warms the page cache, times `sox -m`, then runs the
# benchmark, which saves the project to a project file and loads it through the program's loader:
# the load alone, and the render of the loaded project on one core and with four workers while
# a busy loop holds the processor of one of them. Prints the median and the spread (lowest and
# highest) of each figure, and our times as fractions of sox's median.
#
# Every run must succeed: a run that crashes, exits non-zero, reports an error or prints no
# figure ends the script with a non-zero exit code and its output. Every mix the benchmark
# writes is checked against sox's mix of the same files with the same per-track gains (the
# benchmark writes them beside the mix): the largest difference of any value must stay within
# $HALMORA_BENCH_MIX_BOUND (default 0.0001 of full scale; the 16-bit sources are read exactly by
# both, so only float rounding remains). The source files are checked to be unchanged.
#
#   bench/project_render_vs_sox.sh [build dir] [repetitions]
#
# HALMORA_BENCH_WAV_DIR: the folder of the sources (default /tmp/halmora-bench-wav).
# HALMORA_BENCH_PROGRAM: the benchmark program (default <build dir>/bench/bench_playback_project_render).
# HALMORA_BENCH_MIX_BOUND: the largest difference allowed between the mix and sox's.
set -eu

build=${1:-build/dev}
reps=${2:-5}
dir=${HALMORA_BENCH_WAV_DIR:-/tmp/halmora-bench-wav}
bound=${HALMORA_BENCH_MIX_BOUND:-0.0001}
# The length of the sources it writes; the benchmark plays 60 s (other lengths are for the
# script's own test, bench/tests/project_render_vs_sox_test.sh).
seconds=${HALMORA_BENCH_SOURCE_SECONDS:-60}
export HALMORA_BENCH_WAV_DIR="$dir"
bench=${HALMORA_BENCH_PROGRAM:-$build/bench/bench_playback_project_render}
tracks=64

fail() {
    echo "project_render_vs_sox: $*" >&2
    exit 1
}
command -v sox >/dev/null || fail "sox is needed"
command -v bc >/dev/null || fail "bc is needed"
[ -x "$bench" ] || fail "build $bench first"
case "$reps" in '' | *[!0-9]* | 0) fail "repetitions must be a positive number" ;; esac

mkdir -p "$dir"
work=$(mktemp -d)
hog=""
trap '[ -z "$hog" ] || kill "$hog" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

# The sources by their exact names, t1.wav ... t64.wav: nothing else in the folder is mixed.
sources=""
i=1
while [ "$i" -le "$tracks" ]; do
    f="$dir/t$i.wav"
    if [ ! -s "$f" ]; then
        hz=$((100 + i * 37))
        sox -n -r 48000 -b 16 -c 2 "$f" synth "$seconds" sine "$hz" sine $((hz + 3)) vol 0.3 || fail "sox could not write $f"
    fi
    sources="$sources $f"
    i=$((i + 1))
done
# shellcheck disable=SC2086
cat $sources >/dev/null # the page cache warm
# shellcheck disable=SC2086
sha256sum $sources >"$work/sources.sha256"

now() { date +%s.%N; }

# Runs the benchmark with a filter; prints the time (column 3 of its CSV line) of the benchmark
# named $2. Fails on a non-zero exit, an error of the benchmark, or a missing figure.
run_bench() {
    filter=$1
    name=$2
    shift 2
    status=0
    "$@" "$bench" --benchmark_filter="$filter" --benchmark_format=csv >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$work/err" >&2
        fail "$bench ($filter) exited with $status"
    fi
    if awk -F, -v n="$name" 'index($0, n) && /,true,/ { e = 1 } END { exit !e }' "$work/out"; then
        cat "$work/out" "$work/err" >&2
        fail "$bench ($filter) reported an error"
    fi
    value=$(awk -F, -v n="$name" 'index($1, n) == 2 || index($1, n) == 1 { print $3; exit }' "$work/out")
    case "$value" in
    '' | *[!0-9.e+-]*)
        cat "$work/out" "$work/err" >&2
        fail "$bench ($filter) printed no time for $name"
        ;;
    esac
    echo "$value"
}

# The mix the benchmark wrote against sox's mix of the sources with the gains it wrote.
check_mix() {
    [ -s "$dir/mix.wav" ] || fail "the benchmark wrote no mix"
    [ -s "$dir/mix-gains.txt" ] || fail "the benchmark wrote no gains"
    left=""
    right=""
    n=0
    while read -r gl gr; do
        l=$((2 * n + 1))
        r=$((2 * n + 2))
        left="${left:+$left,}${l}v$gl"
        right="${right:+$right,}${r}v$gr"
        n=$((n + 1))
    done <"$dir/mix-gains.txt"
    [ "$n" -eq "$tracks" ] || fail "the benchmark wrote gains for $n tracks, not $tracks"
    # shellcheck disable=SC2086
    sox -M $sources -b 32 -e floating-point "$work/ref.wav" remix "$left" "$right" ||
        fail "sox could not mix the reference"
    len=$(soxi -s "$dir/mix.wav")
    reflen=$(soxi -s "$work/ref.wav")
    [ "$len" = "$reflen" ] || fail "the mix has $len frames, sox's $reflen"
    # The output unit fades in over its first 1024 frames and out over its last block: the
    # first and the last 4096 frames are left out of the comparison.
    sox -m -v 1 "$dir/mix.wav" -v -1 "$work/ref.wav" -n trim 4096s $((len - 8192))s stat 2>"$work/stat" ||
        fail "sox could not compare the mix"
    diff=$(awk '/Maximum amplitude/ { print $3 }' "$work/stat")
    diff2=$(awk '/Minimum amplitude/ { print $3 }' "$work/stat")
    [ -n "$diff" ] && [ -n "$diff2" ] || fail "sox could not compare the mix"
    worst=$(echo "m = $diff; if (-($diff2) > m) m = -($diff2); m" | bc -l)
    [ "$(echo "$worst <= $bound" | bc -l)" = 1 ] || fail "the mix differs from sox's by $worst (bound $bound)"
    echo "$worst"
}

# Median, lowest and highest of the numbers in a file, one a line.
summary() {
    sort -g "$1" | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s %s\n", m, v[1], v[NR] }'
}

: >"$work/sox"
: >"$work/load"
: >"$work/render"
: >"$work/busy"
worst_mix=0
r=0
while [ "$r" -lt "$reps" ]; do
    t0=$(now)
    # shellcheck disable=SC2086
    sox -m $sources -b 32 -e floating-point "$work/sox-mix.wav" || fail "sox -m failed"
    t1=$(now)
    echo "$t1 - $t0" | bc -l >>"$work/sox"

    one=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | head -1 | cut -d- -f1)
    # The load of the project file (sources opened, channels given), on one core.
    run_bench 'BM_ProjectLoad' BM_ProjectLoad taskset -c "$one" >>"$work/load"

    # One core: the render and the source reading thread share one processor.
    rm -f "$dir/mix.wav"
    run_bench 'workers:0/' BM_ProjectRender taskset -c "$one" >>"$work/render"
    m=$(check_mix)
    [ "$(echo "$m > $worst_mix" | bc -l)" = 1 ] && worst_mix=$m

    # Four workers while another program keeps worker 1's processor (the fourth one the
    # process may use) busy.
    cpu=$((one + 3))
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    hog=$!
    rm -f "$dir/mix.wav"
    run_bench 'workers:4/' BM_ProjectRender >>"$work/busy"
    kill "$hog"
    wait "$hog" 2>/dev/null || true
    hog=""
    m=$(check_mix)
    [ "$(echo "$m > $worst_mix" | bc -l)" = 1 ] && worst_mix=$m
    r=$((r + 1))
done
sha256sum --quiet -c "$work/sources.sha256" >&2 || fail "a source file was changed by the benchmark"

set -- $(summary "$work/sox")
sox_med=$1
echo "sources:                 $tracks files t1.wav ... t$tracks.wav in $dir, unchanged"
echo "mix against sox's:       largest difference $worst_mix (bound $bound), $((2 * reps)) mixes"
echo "sox -m:                  median $1 s (lowest $2, highest $3; $reps runs)"
set -- $(summary "$work/load")
echo "load of the project file: median $1 ms (lowest $2, highest $3)"
set -- $(summary "$work/render")
echo "render, one core:        median $1 ms (lowest $2, highest $3) = $(echo "$1 / 1000 / $sox_med" | bc -l | cut -c1-5) x sox"
set -- $(summary "$work/busy")
echo "render, 4 workers, busy: median $1 ms (lowest $2, highest $3) = $(echo "$1 / 1000 / $sox_med" | bc -l | cut -c1-5) x sox"
