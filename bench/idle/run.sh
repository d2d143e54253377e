#!/usr/bin/env bash
# Idle benchmark: what an open window costs while nobody touches it. zarnu-desktop signed in
# against a local zarnu-server and WebKitGTK's MiniBrowser showing a static page, alternately,
# each in a fresh private X session of the same size: CPU time of the whole process tree over
# IDLE_SECONDS with the window shown, then hidden, as % of one core; and the memory (PSS) of
# zarnu-desktop's tree after the first minute against after IDLE_MEMORY_MINUTES open and shown
# (chats polling). Medians over ROUNDS.
#   bench/idle/run.sh [ROUNDS]
#   IDLE_SECONDS (60), IDLE_MEMORY_MINUTES (5; 30 for the full day-long check), ZARNU_BIN
# Targets: shown <= 1% of a core, hidden <= 0.3%, memory after IDLE_MEMORY_MINUTES within 10% of
# after the first minute, memory within MiniBrowser's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/lib.sh"
rounds=${1:-3}
seconds=${IDLE_SECONDS:-60}
memory_minutes=${IDLE_MEMORY_MINUTES:-5}
zarnu=${ZARNU_BIN:-$root/build/zarnu-desktop}
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
for f in "$zarnu" "$minibrowser"; do
  [ -x "$f" ] || { echo "idle bench: $f is missing (run make build)" >&2; exit 1; }
done
for tool in xdotool xwininfo Xvfb; do
  command -v "$tool" >/dev/null || { echo "idle bench: $tool is missing (run make setup)" >&2; exit 1; }
done

start_workspace_server idle

# One measurement in a fresh desktop session; prints measure.py's line (empty when it failed).
measure() {
  "$root/tests/lib/x-session.sh" /usr/bin/python3 "$here/measure.py" --seconds "$seconds" "$@" 2>/dev/null |
    tail -n1 || true
}
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2"; }
# Ticks over the phase as % of one core.
percent() { awk -v t="$1" -v s="$seconds" -v hz="$2" 'BEGIN {printf "%.2f", 100 * t / (s * hz)}'; }

z_shown=() z_hidden=() z_kb=() b_shown=() b_hidden=() b_kb=()
z_first="" z_end="" z_open=""
for i in $(seq "$rounds"); do
  keep=0
  [ "$i" -eq 1 ] && keep=$((memory_minutes * 60))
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
awk -v v="$zs" 'BEGIN {printf "idle shown CPU: %.2f%% of a core (target <= 1.00)\n", v}'
awk -v v="$zh" 'BEGIN {printf "idle hidden CPU: %.2f%% of a core (target <= 0.30)\n", v}'
awk -v a="$zk" -v b="$bk" 'BEGIN {printf "idle memory ratio (zarnu/MiniBrowser, PSS after 1 min): %.2f (%d kB / %d kB; target <= 1.00)\n", a / b, a, b}'
if [ -n "$z_first" ] && [ "$memory_minutes" -gt 1 ]; then
  awk -v a="$z_end" -v b="$z_first" -v m="$((z_open / 60))" \
    'BEGIN {printf "idle memory growth (PSS after %d min / after 1 min): %.3f (%d kB / %d kB; target <= 1.10)\n", m, a / b, a, b}'
else
  echo "idle memory growth: n/a (set IDLE_MEMORY_MINUTES above 1)"
fi
