#!/usr/bin/env bash
# Inside a private desktop session (tests/lib/x-session.sh): starts the real desktop shell against
# a workspace server and waits until its window carries the expected title.
#   shell-window-title.sh BINARY BACKEND_URL EXPECTED_TITLE
set -euo pipefail
binary=$1 backend=$2 expected=$3
"$binary" --backend "$backend" >"$ZARNU_WORK/app.out" 2>"$ZARNU_WORK/app.err" &
app=$!
# The session stops the web view's helper processes once this script has ended.
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true' EXIT

# Only a shell that never gets there is waited out; a busy machine may take long to start one.
deadline=$((SECONDS + 150))
until window=$(xdotool search --name "^${expected}\$" 2>/dev/null | head -n1) && [ -n "$window" ]; do
  if ! kill -0 "$app" 2>/dev/null; then
    echo "the app ended early:" >&2
    sed 's/^/  /' "$ZARNU_WORK/app.err" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "no window titled '$expected'; windows:" >&2
    for w in $(xdotool search --name . 2>/dev/null); do echo "  $(xdotool getwindowname "$w" 2>/dev/null)" >&2; done
    exit 1
  fi
  sleep 0.3
done
echo "window: $(xdotool getwindowname "$window")"
