#!/usr/bin/env bash
# First-screen size: the Brotli size of the client script that the entry document loads before
# any route's own chunk (target <= 150 KB). Needs dist/ (make build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$root/dist/index.html" ] || { echo "first-screen bench: dist/ is missing (run make build)" >&2; exit 1; }
node "$root/bench/first-screen/first_screen_js.mjs" "$root/dist"
