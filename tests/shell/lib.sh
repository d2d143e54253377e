# Helpers shared by the GUI scenarios (sourced inside the private X server and bus).
set -euo pipefail

APP_PID=
APP_WINDOW=

fail() {
  echo "FAIL: $*" >&2
  [ -n "$APP_PID" ] && [ -f "$ZARNU_WORK/app.err" ] && sed 's/^/  app stderr: /' "$ZARNU_WORK/app.err" >&2
  stop_app
  exit 1
}

stop_app() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
  fi
}

# wait_until TIMEOUT_SECONDS COMMAND...: polls the condition; conditions, not durations, are asserted.
wait_until() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

start_app() {
  "$ZARNU_BIN" "$@" >"$ZARNU_WORK/app.out" 2>"$ZARNU_WORK/app.err" &
  APP_PID=$!
}

find_window() {
  APP_WINDOW=$(xdotool search --name "${1:-Drop anything}" 2>/dev/null | head -n1 || true)
  [ -n "$APP_WINDOW" ]
}

# Waits for the main window and for the start-up bring-to-front to be over.
wait_for_window() {
  wait_until 60 find_window "${1:-Drop anything}" || fail "the window did not appear"
  wait_until 20 window_is viewable || fail "the window was not shown"
  sleep 2
}

map_state() { xwininfo -id "$APP_WINDOW" | awk '/Map State:/ {print $3}'; }

window_is() {
  case $1 in
    viewable) [ "$(map_state)" = IsViewable ] ;;
    hidden) [ "$(map_state)" = IsUnMapped ] ;;
  esac
}

# xprop writes the title between quotes with " and \ escaped; this undoes that.
window_title() {
  xprop -id "$APP_WINDOW" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' |
    sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g'
}

tray_name() { echo "org.kde.StatusNotifierItem-$APP_PID-1"; }

tray_call() {
  local path=$1 method=$2; shift 2
  gdbus call --session --dest "$(tray_name)" --object-path "$path" --method "$method" -- "$@"
}

tray_ready() { tray_call /StatusNotifierItem org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Id >/dev/null 2>&1; }

app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }

# wait_for_exit: sets APP_STATUS to the app's exit status once it has ended.
wait_for_exit() {
  wait_until 30 app_ended || fail "the app did not end"
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  APP_PID=
}
