#!/usr/bin/env bash
# Runs the desktop app against a local workspace server that it starts (and stops).
# ZARNU_BACKEND=URL skips the local server and uses that address instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

if [ -n "${ZARNU_BACKEND:-}" ]; then
  exec build/zarnu-desktop --backend "$ZARNU_BACKEND" "$@"
fi
port=${ZARNU_PORT:-8080}
build/zarnu-server --host 127.0.0.1 --port "$port" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fsS "http://127.0.0.1:$port/health" >/dev/null 2>&1 && break
  sleep 0.1
done
build/zarnu-desktop --backend "http://127.0.0.1:$port" "$@"
