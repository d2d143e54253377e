#!/usr/bin/env bash
# Latency benchmark: from zarnu-server recording a teammate's reply to the reply showing in the
# real shell, for the client following the server's live stream and for the same client against
# the same server started with --no-stream (no stream: the client polls as against the hosted
# API), in one run. Each side posts LATENCY_ROUNDS messages to the open chat from outside, one
# at a time, and times each reply (bench/latency/measure.mjs watches the page through WebKit's
# remote inspector). Prints the median and the 95th percentile of each side and their ratio.
#   bench/latency/run.sh [ROUNDS]        (ZARNU_BIN overrides build/zarnu-desktop)
# Target: stream on, p95 <= 250 ms.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/lib.sh"
rounds=${1:-${LATENCY_ROUNDS:-20}}
zarnu=${ZARNU_BIN:-$root/build/zarnu-desktop}
[ -x "$zarnu" ] || { echo "latency bench: $zarnu is missing (run make build)" >&2; exit 1; }

# One side: its latencies, one a line (nothing when the measurement failed).
measure() {
  local out
  out=$("$root/tests/lib/x-session.sh" node --experimental-websocket --no-warnings \
    "$here/measure.mjs" "$zarnu" "$backend" "$rounds" "$@" 2>&1 | tail -n1 || true)
  case $out in
    latencies_ms=*) tr ',' '\n' <<<"${out#latencies_ms=}" ;;
    *) echo "latency bench: ${out:-no output}" >&2 ;;
  esac
}

start_workspace_server latency --ai-delay-ms 100
on=$(measure --live)
stop_workspace_server
start_workspace_server latency --ai-delay-ms 100 --no-stream
off=$(measure)
stop_workspace_server
[ -n "$on" ] && [ -n "$off" ] || { echo "latency bench: a side failed" >&2; exit 1; }

on50=$(percentile 50 <<<"$on") on95=$(percentile 95 <<<"$on")
off50=$(percentile 50 <<<"$off") off95=$(percentile 95 <<<"$off")
echo "reply latency over $rounds replies each, ms: stream on median $on50, p95 $on95; stream off median $off50, p95 $off95"
awk -v a="$on95" -v b="$off95" 'BEGIN {printf "reply latency p95 ratio (stream on/off): %.3f\n", a / b}'
awk -v v="$on95" 'BEGIN {printf "reply latency p95, stream on: %d ms (target <= 250)\n", v}'
