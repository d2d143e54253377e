#!/usr/bin/env bash
# Inside a private desktop session (tests/lib/x-session.sh): the real shell against a workspace
# server, with a stand-in notification server on the session bus. Hides the window, says
# "hidden" and waits for the caller to give the open chat's team some work; expects the chat's
# desktop notification, activates it, and expects the window up on the chats. Then hides it
# again, says "hidden again" and waits for the caller to make the team ask for an approval;
# expects that notification, activates it, and expects the window up on the approvals page.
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
  sed 's/^/  notifications: /' "$ZARNU_WORK/notifications.out" >&2 || true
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
# notice_after LINE PATTERN: the first notification after line LINE whose title matches.
notice_after() { tail -n +"$(($1 + 1))" "$ZARNU_WORK/notifications.out" | grep -m1 -P "^notify\t\d+\t[^\t]*\t$2"; }
lines() { wc -l <"$ZARNU_WORK/notifications.out"; }
activate() {
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method example.zarnu.TestNotifications.InvokeAction "$1" default >/dev/null
}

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

# A reply in the open chat: titled by who replied and the chat.
wait_until 120 notice_after 0 '(?!Confirm before)[^\t]+ · ' >/dev/null || fail "no notification of the reply arrived"
line=$(notice_after 0 '(?!Confirm before)[^\t]+ · ')
echo "$line"
activate "$(cut -f2 <<<"$line")"
wait_until 20 is_shown || fail "the window did not come back for the reply"
wait_until 30 window_titled 'Zarnu · Chats' || fail "activating the reply's notification did not open the chats"
echo "chats: shown"

start=$(lines)
xdotool key super+shift+y
wait_until 20 is_hidden || fail "the shortcut did not hide the window again"
echo "hidden again"

wait_until 120 notice_after "$start" 'Confirm before' >/dev/null || fail "no notification of the approval arrived"
line=$(notice_after "$start" 'Confirm before')
echo "$line"
activate "$(cut -f2 <<<"$line")"
wait_until 30 window_titled 'Zarnu · Approvals' || fail "activating the notification did not open the approvals page"
wait_until 20 is_shown || fail "the window did not come back"
echo "approvals: shown"
