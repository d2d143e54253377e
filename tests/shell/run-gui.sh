#!/usr/bin/env bash
# Runs one GUI scenario against a real shell binary in a private desktop session (its own X
# server, session bus and folders; see tests/lib/x-session.sh):
#   tests/shell/run-gui.sh BINARY SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BINARY SCENARIO" >&2; exit 2; }
scenario=$here/scenarios/$2.sh
[ -f "$scenario" ] || { echo "no scenario $2" >&2; exit 2; }
binary=$(realpath "$1")
export ZARNU_BIN=$binary ZARNU_TESTS=$here
exec "$here/../lib/x-session.sh" bash "$scenario"
