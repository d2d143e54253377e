#!/usr/bin/env bash
# Inside a private desktop session (tests/lib/x-session.sh): the real shell against a workspace
# server, with a stand-in notification server on the session bus. Hides the window, says
# "hidden" and waits for the caller to make the team ask for an approval; then expects the
# desktop notification, activates it, and expects the window up on the approvals page.
#   shell-approval-notification.sh BINARY FAKE_NOTIFICATIONS BACKEND_URL
set -euo pipefail
binary=$1 notifier=$2 backend=$3
app= server=
marked_processes() { grep -l -s -a "ZARNU_APP_MARK=$ZARNU_WORK" /proc/[0-9]*/environ 2>/dev/null || true; }
finish() {
  for pid in $app $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  local deadline=$((SECONDS + 20))
  while [ -n "$(marked_processes)" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  sed 's/^/  app: /' "$ZARNU_WORK/app.err" >&2 || true
  exit 1
}
# wait_until SECONDS COMMAND...: polls a condition, so the waits follow what happens.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}
window_titled() { window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$window" ]; }
map_state() { xwininfo -id "$window" | awk '/Map State:/ {print $3}'; }
is_hidden() { [ "$(map_state)" = IsUnMapped ]; }
is_shown() { [ "$(map_state)" = IsViewable ]; }
notified() { grep -q '^notify' "$ZARNU_WORK/notifications.out"; }

"$notifier" >"$ZARNU_WORK/notifications.out" 2>"$ZARNU_WORK/notifications.err" &
server=$!
wait_until 20 grep -q ready "$ZARNU_WORK/notifications.err" || fail "the notification server did not start"

ZARNU_APP_MARK=$ZARNU_WORK "$binary" --backend "$backend" >"$ZARNU_WORK/app.out" 2>"$ZARNU_WORK/app.err" &
app=$!
wait_until 90 window_titled 'Zarnu · Chats' || fail "the app never showed its chats"
wait_until 20 is_shown || fail "the window was not shown"

# The global shortcut hides the window, as a user would.
xdotool key super+shift+y
wait_until 20 is_hidden || fail "the shortcut did not hide the window"
echo hidden

wait_until 120 notified || fail "no desktop notification arrived"
line=$(grep -m1 '^notify' "$ZARNU_WORK/notifications.out")
echo "$line"
id=$(cut -f2 <<<"$line")

gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method example.zarnu.TestNotifications.InvokeAction "$id" default >/dev/null
wait_until 30 window_titled 'Zarnu · Approvals' || fail "activating the notification did not open the approvals page"
wait_until 20 is_shown || fail "the window did not come back"
echo "approvals: shown"
