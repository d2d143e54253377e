# Helpers the benchmarks share; source it from a bench's run.sh (set -euo pipefail).

# The median of numbers, one a line on stdin ("none" for no input).
median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "none"; else print v[int((NR + 1) / 2)]}'; }

# Starts a local zarnu-server on a free port (in memory unless the options name a --db), stopped
# when the script exits (or by stop_workspace_server), and sets `backend` to its address,
# `server_pid` and `server_log` to the file its output goes to. The client signs in to it by
# itself. Without --log-requests it logs nothing per request.
#   start_workspace_server BENCH_NAME [--log-requests] [SERVER OPTION...]
start_workspace_server() {
  local name=$1 quiet=--quiet storage=--memory
  shift
  if [ "${1:-}" = --log-requests ]; then quiet="" && shift; fi
  case " $* " in *" --db "*) storage="" ;; esac
  local server_bin=${ZARNU_SERVER_BIN:-$root/build/zarnu-server}
  [ -x "$server_bin" ] || { echo "$name bench: $server_bin is missing (run make build)" >&2; exit 1; }
  server_log=$(mktemp "${TMPDIR:-/tmp}/zarnu-bench-server.XXXXXX")
  # shellcheck disable=SC2086 # $storage and $quiet are one option or none
  "$server_bin" $storage --host 127.0.0.1 --port 0 $quiet "$@" >"$server_log" 2>&1 &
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

stop_workspace_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$server_log"
}

# The p-th percentile (0-100, nearest rank) of numbers, one a line on stdin ("none" for no input).
percentile() { sort -n | awk -v p="$1" '{v[NR]=$1} END {if (NR == 0) {print "none"; exit} r = int((p * NR + 99) / 100); if (r < 1) r = 1; print v[r]}'; }
