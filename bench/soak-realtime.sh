#!/bin/sh
# Real-time soak of the playback path (not part of CI): a jackd of its own on the dummy
# back-end at 48 kHz with 64-frame periods, 64 stereo tracks with equaliser and dynamics played
# through the "Play" thread onto a JACK device for ten minutes (SOAK_SECONDS to change it).
# Goal: 0 xruns, 0 unit underruns, 0 ring overloads; prints the worst block cycle against the
# 1.33 ms period.
#   bench/soak-realtime.sh [build folder, default build/dev]
set -eu
build=${1:-build/dev}
seconds=${SOAK_SECONDS:-600}
bench="$build/bench/bench_playback_realtime"
[ -x "$bench" ] || { echo "build $bench first (cmake --preset dev && cmake --build --preset dev --target bench_playback_realtime)" >&2; exit 2; }
command -v jackd >/dev/null || { echo "jackd is not installed" >&2; exit 2; }
server="halmora-soak-$$"
log=$(mktemp)
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" -d dummy -r 48000 -p 64 >"$log" 2>&1 &
jack=$!
trap 'kill $jack 2>/dev/null; wait $jack 2>/dev/null; rm -f "$log"' EXIT
sleep 2
HALMORA_SOAK_SERVER="$server" HALMORA_SOAK_SECONDS="$seconds" \
  "$bench" --benchmark_filter=BM_SoakOnJack --benchmark_counters_tabular=true
xruns=$(grep -ci 'xrun' "$log" || true)
echo "jackd xruns: $xruns ($(awk -v x="$xruns" -v s="$seconds" 'BEGIN { printf "%.1f", x * 60 / s }') per minute)"
# Of those, the cycles our client had not finished (the rest are the server's own timing: on a
# busy machine the dummy driver wakes late by itself).
late=$(grep -c 'client = halmora-soak was not finished' "$log" || true)
echo "  of which our client was late: $late; the driver woke late: $(grep -c 'JackTimedDriver::Process XRun' "$log" || true)"
