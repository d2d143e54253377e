#!/usr/bin/env bash
# Runs one GUI scenario against a real shell binary on a private X server and session bus:
#   tests/shell/run-gui.sh BINARY SCENARIO [BINARY-FOR-SECOND-ROLE]
# Every run gets fresh HOME, XDG folders and data folder, removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "$1")
scenario=$here/scenarios/$2.sh
[ -f "$scenario" ] || { echo "no scenario $2" >&2; exit 2; }

work=$(mktemp -d /tmp/zarnu-gui.XXXXXX)
cleanup() {
  # WebKit may start a document portal whose FUSE mount outlives the bus for a moment.
  for _ in $(seq 20); do
    mounts=$(grep -o " $work[^ ]*" /proc/mounts || true)
    [ -z "$mounts" ] && break
    for m in $mounts; do fusermount -u "$m" 2>/dev/null || fusermount -uz "$m" 2>/dev/null || true; done
    sleep 0.25
  done
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -p "$work"/{home,data,config,cache,state,runtime,app-data}
chmod 0700 "$work/runtime"

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DISPLAY
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
  XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime ZARNU_DATA_DIR=$work/app-data \
  GDK_BACKEND=x11 NO_AT_BRIDGE=1 ZARNU_BIN=$binary ZARNU_WORK=$work ZARNU_TESTS=$here

xvfb-run -a -s "-screen 0 1280x1024x24 -r" dbus-run-session -- bash "$scenario"
