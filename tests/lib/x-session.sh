#!/usr/bin/env bash
# Runs a command as if in a fresh desktop session of its own: a private X server, a private D-Bus
# session bus, and fresh HOME, XDG folders and app data folder, all removed afterwards.
#   tests/lib/x-session.sh COMMAND [ARG...]
# Inside, ZARNU_WORK is the session's folder (scratch space that goes with it). The X server picks
# a free display itself (-displayfd), so any number of sessions can run side by side.
# Exit status: the command's.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-session.XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # WebKit may start a document portal whose FUSE mount outlives the bus for a moment.
  for _ in $(seq 40); do
    mounts=$(awk -v w="$work" 'index($2, w) == 1 {print $2}' /proc/mounts)
    [ -z "$mounts" ] && break
    for m in $mounts; do fusermount -u "$m" 2>/dev/null || fusermount -uz "$m" 2>/dev/null || true; done
    sleep 0.25
  done
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkdir -p "$work"/{home,data,config,cache,state,runtime,app-data}
chmod 0700 "$work/runtime"

# Xvfb writes the display number it chose to the descriptor once it accepts connections.
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1280x1024x24 -r -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
if ! read -r -t 60 -u "$ready" display || [ -z "$display" ]; then
  echo "x-session: the X server did not start:" >&2
  sed 's/^/  /' "$work/xvfb.log" >&2
  exit 1
fi
exec {ready}<&-

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
  HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
  XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime ZARNU_DATA_DIR=$work/app-data ZARNU_WORK=$work

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
