#!/usr/bin/env bash
# Runs a command as if in a fresh desktop session of its own: a private X server, a private D-Bus
# session bus, and fresh HOME, XDG folders and app data folder, all removed afterwards.
#   tests/lib/x-session.sh COMMAND [ARG...]
# Inside, ZARNU_WORK is the session's folder (scratch space that goes with it). The X server picks
# a free display itself (-displayfd), so any number of sessions can run side by side.
# Whatever the command leaves running in the session (a backgrounded app, a web view's helpers,
# services the bus started) is stopped before the folder goes. TERM or INT to this script reach
# the command first. Exit status: the command's.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-session.XXXXXX")
xvfb_pid=
command_pid=

# Every process of the session carries ZARNU_WORK=$work in its environment, bus services too.
session_processes() {
  local f pid
  for f in $(grep -l -s -a -F -x -z "ZARNU_WORK=$work" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${f#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && echo "$pid"
  done
  return 0
}

stop_leftovers() {
  local left
  left=$(session_processes)
  [ -z "$left" ] && return 0
  # shellcheck disable=SC2086 # one pid a word
  kill -TERM $left 2>/dev/null || true
  for _ in $(seq 50); do
    left=$(session_processes)
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -KILL $left 2>/dev/null || true
}

cleanup() {
  # Every step runs, whatever the one before returned (a killed command's status is not 0).
  set +e
  trap - TERM INT
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null && wait "$command_pid" 2>/dev/null
  stop_leftovers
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
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -p "$work"/{home,data,config,cache,state,runtime,app-data}
chmod 0700 "$work/runtime"

# Xvfb writes the display number it chose to the descriptor once it accepts connections.
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1280x1024x24 -r -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
# A busy machine may take a while to start it; the limit is only for an X server that never does.
if ! read -r -t 120 -u "$ready" display || [ -z "$display" ]; then
  echo "x-session: the X server did not start:" >&2
  sed 's/^/  /' "$work/xvfb.log" >&2
  exit 1
fi
exec {ready}<&-

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
  HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
  XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime ZARNU_DATA_DIR=$work/app-data ZARNU_WORK=$work

# In the background and waited for, so a signal to this script is handled at once, not after
# the command has ended by itself. The command keeps this script's standard input.
status=0
dbus-run-session -- "$@" <&0 &
command_pid=$!
wait "$command_pid" || status=$?
command_pid=
exit "$status"
