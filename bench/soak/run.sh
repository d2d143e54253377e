#!/usr/bin/env bash
# A long run under load: zarnu-server with SOAK_CHATS chats of SOAK_EVENTS messages each (shared
# by SOAK_USERS accounts), SOAK_CLIENTS simulated clients polling and writing, SOAK_STREAMS of them
# also holding a live stream, for SOAK_SECONDS after a warm-up (bench/soak/soak.py). Reports
# requests per second, p50/p99 latency, errors, the server's memory after the warm-up and at the
# end, and the database's size.
#   bench/soak/run.sh        SOAK_SECONDS (600), SOAK_CHATS (200), SOAK_EVENTS (500), SOAK_CLIENTS (20),
#                            SOAK_STREAMS (10), SOAK_USERS (4: a user may hold 8 streams), SOAK_BEAT_MS (1000),
#                            SOAK_WARM_UP (120), SOAK_MEMORY_BUDGET (10 %; negative: not checked)
# Fails on any error, and when the memory grew more than the budget. The warm-up lasts until the
# server's caches are full: under this load its memory climbs for about two minutes (the database's
# page cache and the allocator's per-thread arenas filling) and then stays level.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/lib.sh"
build_dir=${BUILD_DIR:-$root/build}
for target in zarnu-server zarnu-soak-seed; do
  [ -x "$build_dir/$target" ] || cmake --build "$build_dir" -j2 --target "$target" >/dev/null
done
users=${SOAK_USERS:-4}
password=soak-password-$RANDOM$RANDOM

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT

begin=$SECONDS
"$build_dir/zarnu-soak-seed" "$work/zarnu.db" "$users" "${SOAK_CHATS:-200}" "${SOAK_EVENTS:-500}" "$password"
echo "soak: seeded in $((SECONDS - begin)) s"

start_workspace_server soak --db "$work/zarnu.db" --ai-delay-ms 0
trap 'kill $server_pid 2>/dev/null; wait $server_pid 2>/dev/null; rm -f "$server_log"; rm -rf "$work"' EXIT

python3 "$here/soak.py" --server "$backend" --server-pid "$server_pid" --db "$work/zarnu.db" \
  --users "$users" --password "$password" --clients "${SOAK_CLIENTS:-20}" --streams "${SOAK_STREAMS:-10}" \
  --seconds "${SOAK_SECONDS:-600}" --warm-up "${SOAK_WARM_UP:-120}" --beat-ms "${SOAK_BEAT_MS:-1000}" \
  --memory-budget "${SOAK_MEMORY_BUDGET:-10}"
