#!/bin/sh
# The whole offline render of 64 stereo 16-bit 48 kHz WAV files of 60 s against `sox -m` on the
# same files: writes the files with sox (once), warms the page cache, times sox, then runs the
# benchmark, which saves the project to a project file and loads it through the program's loader:
# the load alone, and the render of the loaded project on one core and with four workers while
# a busy loop holds the processor of one of them. Prints our times as fractions of sox's.
# Repetitions are interleaved; the best of each is reported, as the machine may be shared.
#
#   bench/project_render_vs_sox.sh [build dir] [repetitions]
set -eu

build=${1:-build/dev}
reps=${2:-5}
dir=${HALMORA_BENCH_WAV_DIR:-/tmp/halmora-bench-wav}
export HALMORA_BENCH_WAV_DIR="$dir"
bench="$build/bench/bench_playback_project_render"
command -v sox >/dev/null || { echo "sox is needed" >&2; exit 1; }
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }

mkdir -p "$dir"
i=1
while [ "$i" -le 64 ]; do
    f="$dir/t$i.wav"
    if [ ! -s "$f" ]; then
        hz=$((100 + i * 37))
        sox -n -r 48000 -b 16 -c 2 "$f" synth 60 sine "$hz" sine $((hz + 3)) vol 0.3
    fi
    i=$((i + 1))
done
cat "$dir"/t*.wav >/dev/null # the page cache warm

now() { date +%s.%N; }
best_sox=""
best_render=""
best_busy=""
best_load=""
r=0
while [ "$r" -lt "$reps" ]; do
    t0=$(now)
    sox -m "$dir"/t*.wav -b 32 -e floating-point "$dir/sox-mix.wav"
    t1=$(now)
    s=$(echo "$t1 - $t0" | bc -l)
    [ -z "$best_sox" ] || [ "$(echo "$s < $best_sox" | bc -l)" = 1 ] && best_sox=$s

    # The load of the project file (sources opened, channels given), on one core.
    one=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | head -1 | cut -d- -f1)
    load=$(taskset -c "$one" "$bench" --benchmark_filter='BM_ProjectLoad' --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_ProjectLoad/ { print $3 }')
    [ -z "$best_load" ] || [ "$(echo "$load < $best_load" | bc -l)" = 1 ] && best_load=$load

    # One core: the render and the source reading thread share one processor.
    one=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | head -1 | cut -d- -f1)
    ms=$(taskset -c "$one" "$bench" --benchmark_filter='workers:0/' --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_ProjectRender/ { print $3 }')
    [ -z "$best_render" ] || [ "$(echo "$ms < $best_render" | bc -l)" = 1 ] && best_render=$ms

    # Four workers while another program keeps worker 1's processor (the fourth one the
    # process may use) busy.
    cpu=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | head -1 | cut -d- -f1)
    cpu=$((cpu + 3))
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    hog=$!
    busy=$("$bench" --benchmark_filter='workers:4/' --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_ProjectRender/ { print $3 }')
    kill "$hog"
    [ -z "$best_busy" ] || [ "$(echo "$busy < $best_busy" | bc -l)" = 1 ] && best_busy=$busy
    r=$((r + 1))
done
soxi "$dir/mix.wav" | grep -E "Channels|Sample Rate|Duration|Sample Encoding"
echo "sox -m:                  ${best_sox} s (best of $reps)"
echo "load of the project file: ${best_load} ms"
echo "render, one core:        ${best_render} ms = $(echo "$best_render / 1000 / $best_sox" | bc -l | cut -c1-5) x sox"
echo "render, 4 workers, busy: ${best_busy} ms = $(echo "$best_busy / 1000 / $best_sox" | bc -l | cut -c1-5) x sox"
