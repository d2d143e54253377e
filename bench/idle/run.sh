#!/usr/bin/env bash
# Idle benchmark: what an open window costs while nobody touches it. zarnu-desktop signed in
# against a local zarnu-server (following its live stream) and WebKitGTK's MiniBrowser showing a
# static page, alternately, each in a fresh private X session of the same size: CPU time of the
# whole process tree over IDLE_SECONDS with the window shown, then hidden, as % of one core; the
# memory (PSS) of zarnu-desktop's tree after the first minute against after IDLE_MEMORY_MINUTES
# open and shown (chats polling); and the requests the server saw while the app sat idle in the
# first round, which stays open IDLE_REQUEST_MINUTES (one round of the polls' safety net and
# more) or IDLE_MEMORY_MINUTES, whichever is longer, as requests per hour. Medians over ROUNDS.
#   bench/idle/run.sh [ROUNDS]
#   IDLE_SECONDS (60), IDLE_MEMORY_MINUTES (5; 30 for the full day-long check),
#   IDLE_REQUEST_MINUTES (12), IDLE_STREAM (on; off starts the server with --no-stream, to see
#   the client as against a server without the live stream), ZARNU_BIN
# Targets: shown <= 0.5% of a core and <= 3x MiniBrowser's, hidden <= 0.2%, requests <= 100 an
# idle hour, memory after IDLE_MEMORY_MINUTES within 10% of after the first minute, memory
# within MiniBrowser's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/lib.sh"
rounds=${1:-3}
seconds=${IDLE_SECONDS:-60}
memory_minutes=${IDLE_MEMORY_MINUTES:-5}
request_minutes=${IDLE_REQUEST_MINUTES:-12}
open_minutes=$((memory_minutes > request_minutes ? memory_minutes : request_minutes))
zarnu=${ZARNU_BIN:-$root/build/zarnu-desktop}
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
for f in "$zarnu" "$minibrowser"; do
  [ -x "$f" ] || { echo "idle bench: $f is missing (run make build)" >&2; exit 1; }
done
for tool in xdotool xwininfo Xvfb; do
  command -v "$tool" >/dev/null || { echo "idle bench: $tool is missing (run make setup)" >&2; exit 1; }
done

server_options=()
[ "${IDLE_STREAM:-on}" = off ] && server_options+=(--no-stream)
start_workspace_server idle --log-requests "${server_options[@]}"

# One measurement in a fresh desktop session; prints measure.py's line (empty when it failed).
measure() {
  "$root/tests/lib/x-session.sh" /usr/bin/python3 "$here/measure.py" --seconds "$seconds" "$@" 2>/dev/null |
    tail -n1 || true
}
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2"; }
# Ticks over the phase as % of one core.
percent() { awk -v t="$1" -v s="$seconds" -v hz="$2" 'BEGIN {printf "%.2f", 100 * t / (s * hz)}'; }

z_shown=() z_hidden=() z_kb=() b_shown=() b_hidden=() b_kb=()
z_first="" z_end="" z_open="" z_requests="" idle_from="" idle_to=""
for i in $(seq "$rounds"); do
  keep=0
  [ "$i" -eq 1 ] && keep=$((open_minutes * 60))
  z=$(measure --title 'Zarnu · Chats' --hide shortcut --keep-seconds "$keep" -- "$zarnu" --backend "$backend")
  b=$(measure --title 'Chats · Zarnu' --hide unmap -- "$minibrowser" "file://$root/bench/startup/page.html")
  if [ -z "$z" ] || [ -z "$b" ]; then
    echo "round $i: a measurement failed (zarnu: ${z:-none}; MiniBrowser: ${b:-none})" >&2
    continue
  fi
  hz=$(field hz "$z")
  z_shown+=("$(percent "$(field shown_ticks "$z")" "$hz")") z_hidden+=("$(percent "$(field hidden_ticks "$z")" "$hz")")
  b_shown+=("$(percent "$(field shown_ticks "$b")" "$hz")") b_hidden+=("$(percent "$(field hidden_ticks "$b")" "$hz")")
  z_kb+=("$(field pss_first_kb "$z")") b_kb+=("$(field pss_first_kb "$b")")
  if [ "$i" -eq 1 ]; then
    z_first=$(field pss_first_kb "$z") z_end=$(field pss_end_kb "$z") z_open=$(field open_s "$z")
    idle_from=$(field idle_from "$z") idle_to=$(field idle_to "$z")
    # Request lines of the log start with their time; the app was the server's only client.
    z_requests=$(awk -v a="$idle_from" -v b="$idle_to" '$1 >= a && $1 <= b' "$server_log" | wc -l)
  fi
  echo "round $i: zarnu shown ${z_shown[-1]}% hidden ${z_hidden[-1]}% ($(field shown_by "$z") | $(field hidden_by "$z"));" \
    "MiniBrowser shown ${b_shown[-1]}% hidden ${b_hidden[-1]}%"
done
[ ${#z_shown[@]} -gt 0 ] || { echo "idle bench: no round succeeded" >&2; exit 1; }

zs=$(printf '%s\n' "${z_shown[@]}" | median) zh=$(printf '%s\n' "${z_hidden[@]}" | median)
bs=$(printf '%s\n' "${b_shown[@]}" | median) bh=$(printf '%s\n' "${b_hidden[@]}" | median)
zk=$(printf '%s\n' "${z_kb[@]}" | median) bk=$(printf '%s\n' "${b_kb[@]}" | median)
echo "idle CPU over ${seconds} s, % of one core (median of ${#z_shown[@]}): zarnu-desktop shown $zs, hidden $zh;" \
  "MiniBrowser shown $bs, hidden $bh"
awk -v v="$zs" -v b="$bs" 'BEGIN {printf "idle shown CPU: %.2f%% of a core (target <= 0.50), %.1fx MiniBrowser'"'"'s (target <= 3.0)\n", v, (b > 0 ? v / b : 0)}'
awk -v v="$zh" 'BEGIN {printf "idle hidden CPU: %.2f%% of a core (target <= 0.20)\n", v}'
if [ -n "$z_requests" ]; then
  seconds_idle=$(python3 -c 'import sys, datetime as d; p = lambda t: d.datetime.strptime(t, "%Y-%m-%dT%H:%M:%S.%fZ"); print((p(sys.argv[2]) - p(sys.argv[1])).total_seconds())' "$idle_from" "$idle_to")
  awk -v n="$z_requests" -v s="$seconds_idle" \
    'BEGIN {printf "idle requests per hour: %.0f (%d over %.1f min idle; target <= 100)\n", n * 3600 / s, n, s / 60}'
else
  echo "idle requests per hour: n/a (the first round failed)"
fi
awk -v a="$zk" -v b="$bk" 'BEGIN {printf "idle memory ratio (zarnu/MiniBrowser, PSS after 1 min): %.2f (%d kB / %d kB; target <= 1.00)\n", a / b, a, b}'
if [ -n "$z_first" ] && [ "$memory_minutes" -gt 1 ]; then
  awk -v a="$z_end" -v b="$z_first" -v m="$((z_open / 60))" \
    'BEGIN {printf "idle memory growth (PSS after %d min / after 1 min): %.3f (%d kB / %d kB; target <= 1.10)\n", m, a / b, a, b}'
else
  echo "idle memory growth: n/a (set IDLE_MEMORY_MINUTES above 1)"
fi
