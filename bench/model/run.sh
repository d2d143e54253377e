#!/usr/bin/env bash
# Streaming a model's answer: the stand-in model server sends WORDS words at a fixed pace to a
# local zarnu-server driven by it. Measures, per round, the time from the stand-in writing its
# first word to that word being stored (read from the server's database file), the time from its
# last word to the stored reply being complete, and the server's CPU per streamed word; as the
# baseline in the same run, `curl -N` reading the same stream (its delay to the first word and
# its CPU per word). Medians over ROUNDS.
#   bench/model/run.sh [ROUNDS]          MODEL_BENCH_WORDS (200), MODEL_BENCH_PACE_MS (10)
# Target: the stored reply complete within 50 ms of the stand-in's last word.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${1:-5}
words=${MODEL_BENCH_WORDS:-200}
pace=${MODEL_BENCH_PACE_MS:-10}
build_dir=${BUILD_DIR:-$root/build}
for target in zarnu-server zarnu-model-standin; do
  [ -x "$build_dir/$target" ] || cmake --build "$build_dir" -j2 --target "$target" >/dev/null
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-bench-model.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a program that prints "listening on http://HOST:PORT" and sets VAR to that address.
#   start LOG VAR PROGRAM [ARGS...]
start() {
  local log=$1 var=$2 address=""
  shift 2
  "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    address=$(grep -o 'http://[0-9.]*:[0-9]*' "$log" | head -n1 || true)
    [ -n "$address" ] && break
    sleep 0.1
  done
  [ -n "$address" ] || { echo "model bench: $1 did not start" >&2; exit 1; }
  printf -v "$var" '%s' "$address"
}

start "$work/standin.log" standin "$build_dir/zarnu-model-standin" --words "$words" --pace-ms "$pace"
start "$work/server.log" server "$build_dir/zarnu-server" --db "$work/zarnu.db" --port 0 --ai-delay-ms 0 --quiet \
  --model-url "$standin/v1" --model standin-model
server_pid=${pids[-1]}
env_value() { sed -n "s/^$1=//p" "$root/config/.env" | head -n1; }

python3 "$here/measure.py" --server "$server" --server-pid "$server_pid" --standin "$standin" \
  --db "$work/zarnu.db" --rounds "$rounds" --words "$words" --pace-ms "$pace" \
  --phone "$(env_value VITE_ZARNU_QA_PHONE)" --code "$(env_value VITE_ZARNU_QA_CODE)"
