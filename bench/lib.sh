# Helpers the benchmarks share; source it from a bench's run.sh (set -euo pipefail).

# The median of numbers, one a line on stdin ("none" for no input).
median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "none"; else print v[int((NR + 1) / 2)]}'; }

# Starts a local zarnu-server on a free port (in memory unless ARGS say where its data is),
# stopped when the script exits, and sets `backend` to its address and `server_pid`. The client
# signs in to it by itself.
#   start_workspace_server BENCH_NAME [ARGS...]
start_workspace_server() {
  local name=$1 server_bin=${ZARNU_SERVER_BIN:-$root/build/zarnu-server}
  shift
  [ $# -gt 0 ] || set -- --memory
  [ -x "$server_bin" ] || { echo "$name bench: $server_bin is missing (run make build)" >&2; exit 1; }
  server_log=$(mktemp "${TMPDIR:-/tmp}/zarnu-bench-server.XXXXXX")
  "$server_bin" "$@" --host 127.0.0.1 --port 0 --quiet >"$server_log" 2>&1 &
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null; wait $server_pid 2>/dev/null; rm -f "$server_log"' EXIT
  backend=""
  for _ in $(seq 100); do
    backend=$(grep -o 'http://[0-9.]*:[0-9]*' "$server_log" | head -n1 || true)
    [ -n "$backend" ] && break
    sleep 0.1
  done
  [ -n "$backend" ] || { echo "$name bench: the local server did not start" >&2; exit 1; }
}
