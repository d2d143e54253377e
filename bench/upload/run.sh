#!/usr/bin/env bash
# upload_drop of a 256 MB file against `curl -F` of the same file, to the same local sink, in
# one run. Prints the throughput ratio (target >= 0.9), how far the command's peak memory rose
# while uploading (target <= 32 MB), and what reporting progress to the page costs: the same
# upload with the file named (args.ids, progress on) against it without (target: within 5 %).
# The three take turns, five rounds; the best time of each counts.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${BUILD_DIR:-build}
size_mb=${UPLOAD_BENCH_MB:-256}
rounds=${UPLOAD_BENCH_ROUNDS:-5}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DZARNU_GUI=OFF >/dev/null
fi
cmake --build "$build_dir" -j2 --target zarnu-invoke-command >/dev/null
driver=$(find "$build_dir" -type f -name zarnu-invoke-command -perm -u+x | head -n1)

work=$(mktemp -d)
sink_pid=""
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

file="$work/drop.bin"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$file"

python3 bench/upload/sink.py >"$work/port" &
sink_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n1 "$work/port")
url="http://127.0.0.1:$port"

nanoseconds() { date +%s%N; }
# keep_best VAR NANOSECONDS
keep_best() { if [ -z "${!1}" ] || [ "$2" -lt "${!1}" ]; then printf -v "$1" '%s' "$2"; fi; }
best_curl=""
best_plain=""
best_progress=""
growth_kib=0
messages=0
plain_args="{\"args\":{\"paths\":[\"$file\"],\"backendUrl\":\"$url\",\"projectId\":\"bench\"}}"
progress_args="{\"args\":{\"paths\":[\"$file\"],\"backendUrl\":\"$url\",\"projectId\":\"bench\",\"ids\":[\"it_bench\"]}}"
for _ in $(seq "$rounds"); do
  start=$(nanoseconds)
  curl -sS -o /dev/null -H 'Expect:' -F "file=@$file" -F projectId=bench -F role=INPUT \
    "$url/workspace/artifacts/upload"
  keep_best best_curl $(($(nanoseconds) - start))

  start=$(nanoseconds)
  "$driver" upload_drop "$plain_args" --report-memory >/dev/null 2>"$work/plain"
  keep_best best_plain $(($(nanoseconds) - start))
  round_growth=$(sed -n 's/^peak_growth_kib=//p' "$work/plain")
  if [ "${round_growth:-0}" -gt "$growth_kib" ]; then growth_kib=$round_growth; fi

  start=$(nanoseconds)
  "$driver" upload_drop "$progress_args" --report-memory >/dev/null 2>"$work/progress"
  took=$(($(nanoseconds) - start))
  if [ -z "$best_progress" ] || [ "$took" -lt "$best_progress" ]; then
    best_progress=$took
    messages=$(sed -n 's/^page_messages=//p' "$work/progress")
  fi
done

awk -v mb="$size_mb" -v curl_ns="$best_curl" -v plain_ns="$best_plain" -v progress_ns="$best_progress" \
  -v kib="$growth_kib" -v messages="$messages" 'BEGIN {
  printf "upload %d MB: curl -F %.3f s, upload_drop %.3f s, with progress %.3f s (%d progress messages, %.1f a second)\n",
    mb, curl_ns / 1e9, plain_ns / 1e9, progress_ns / 1e9, messages, messages / (progress_ns / 1e9)
  printf "upload throughput ratio (upload_drop / curl -F): %.2f (target >= 0.90)\n", curl_ns / plain_ns
  printf "upload peak memory growth: %.1f MB (target <= 32 MB)\n", kib / 1024
  printf "upload throughput with progress (on / off): %.3f (target >= 0.95)\n", plain_ns / progress_ns
}'
