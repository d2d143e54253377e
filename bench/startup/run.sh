#!/usr/bin/env bash
# Start-up benchmark: time from start to the client's first window-title change, and the
# memory (PSS) of the whole process tree once loaded, for zarnu-desktop against WebKitGTK's
# MiniBrowser loading a static page, measured alternately in the same run. Prints ratios
# (target: within 1.2x on both).
#   bench/startup/run.sh [ROUNDS]     (ZARNU_BIN overrides build/zarnu-desktop)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/lib.sh"
rounds=${1:-3}
zarnu=${ZARNU_BIN:-$root/build/zarnu-desktop}
watch=${ZARNU_TITLE_WATCH:-$root/build/bench/zarnu_bench_title_watch}
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
for f in "$zarnu" "$watch" "$minibrowser"; do
  [ -x "$f" ] || { echo "startup bench: $f is missing (run make build)" >&2; exit 1; }
done

# One measurement in a fresh desktop session (its own X server, bus and folders; see
# tests/lib/x-session.sh): "title_ms=N pss_kb=M".
measure() {
  "$root/tests/lib/x-session.sh" "$watch" 30 3 "$@" 2>/dev/null | tail -n1
}

# The app starts against a local workspace server, so the client signs in by itself and sets
# its first route title ("Zarnu · Chats") as a user would see it.
start_workspace_server startup

zarnu_ms=() zarnu_kb=() base_ms=() base_kb=()
for i in $(seq "$rounds"); do
  read -r ms kb < <(measure "$zarnu" --backend "$backend" | sed 's/title_ms=\([^ ]*\) pss_kb=\(.*\)/\1 \2/')
  zarnu_ms+=("$ms") zarnu_kb+=("$kb")
  read -r ms kb < <(measure "$minibrowser" "file://$here/page.html" | sed 's/title_ms=\([^ ]*\) pss_kb=\(.*\)/\1 \2/')
  base_ms+=("$ms") base_kb+=("$kb")
  echo "round $i: zarnu ${zarnu_ms[-1]} ms ${zarnu_kb[-1]} kB, MiniBrowser ${base_ms[-1]} ms ${base_kb[-1]} kB"
done

zm=$(printf '%s\n' "${zarnu_ms[@]}" | { grep -v none || true; } | median)
bm=$(printf '%s\n' "${base_ms[@]}" | { grep -v none || true; } | median)
zk=$(printf '%s\n' "${zarnu_kb[@]}" | median)
bk=$(printf '%s\n' "${base_kb[@]}" | median)
echo "startup: zarnu-desktop median ${zm} ms / ${zk} kB; MiniBrowser median ${bm} ms / ${bk} kB"
if [ "$zm" = none ] || [ "$bm" = none ]; then
  echo "startup time ratio: n/a (no title change seen; the client may not set a title on start)"
else
  awk -v a="$zm" -v b="$bm" 'BEGIN {printf "startup time ratio (zarnu/MiniBrowser): %.2f (target <= 1.20)\n", a / b}'
fi
awk -v a="$zk" -v b="$bk" 'BEGIN {printf "startup memory ratio (zarnu/MiniBrowser): %.2f (target <= 1.20)\n", a / b}'
