#!/usr/bin/env bash
# upload_drop of a 256 MB file against `curl -F` of the same file, to the same local sink, in
# one run. Prints the throughput ratio (target >= 0.9) and how far the command's peak memory
# rose while uploading (target <= 32 MB). Each side runs three times; the best time counts.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${BUILD_DIR:-build}
size_mb=${UPLOAD_BENCH_MB:-256}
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
best_curl=""
best_command=""
growth_kib=0
for round in 1 2 3; do
  start=$(nanoseconds)
  curl -sS -o /dev/null -H 'Expect:' -F "file=@$file" -F projectId=bench -F role=INPUT \
    "$url/workspace/artifacts/upload"
  took=$(($(nanoseconds) - start))
  if [ -z "$best_curl" ] || [ "$took" -lt "$best_curl" ]; then best_curl=$took; fi

  start=$(nanoseconds)
  "$driver" upload_drop "{\"args\":{\"paths\":[\"$file\"],\"backendUrl\":\"$url\",\"projectId\":\"bench\"}}" \
    --report-memory >/dev/null 2>"$work/memory"
  took=$(($(nanoseconds) - start))
  if [ -z "$best_command" ] || [ "$took" -lt "$best_command" ]; then best_command=$took; fi
  round_growth=$(sed -n 's/^peak_growth_kib=//p' "$work/memory")
  if [ "${round_growth:-0}" -gt "$growth_kib" ]; then growth_kib=$round_growth; fi
done

awk -v mb="$size_mb" -v curl_ns="$best_curl" -v command_ns="$best_command" -v kib="$growth_kib" 'BEGIN {
  printf "upload %d MB: curl -F %.3f s, upload_drop %.3f s\n", mb, curl_ns / 1e9, command_ns / 1e9
  printf "upload throughput ratio (upload_drop / curl -F): %.2f (target >= 0.90)\n", curl_ns / command_ns
  printf "upload peak memory growth: %.1f MB (target <= 32 MB)\n", kib / 1024
}'
