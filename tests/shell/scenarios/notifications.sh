# Notifications while the window is hidden: a burst for one chat is one desktop notification
# (later ones replace the first), another chat gets its own, the tray entry asks for attention;
# activating a notification brings the window up, tells the page which one, and the attention
# ends once the window has the focus.
source "$ZARNU_TESTS/lib.sh"
"$ZARNU_FAKE_NOTIFICATIONS" >"$ZARNU_WORK/notifications.out" 2>"$ZARNU_WORK/notifications.err" &
server=$!
wait_until 20 grep -q ready "$ZARNU_WORK/notifications.err" || fail "the notification server did not start"
start_app --backend 'http://127.0.0.1:9#notify'
wait_for_window
wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"
xdotool key super+shift+y
wait_until 10 window_is hidden || fail "the shortcut did not hide the window"
wait_until 30 find_window "notify·shown" || fail "the page did not report its notifications ('$(window_title)')"
[ "$(window_title)" = "notify·shown=true,true,true,true|attention=true" ] || fail "page: $(window_title)"

status() { tray_call /StatusNotifierItem org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Status; }
[ "$(status)" = "(<'NeedsAttention'>,)" ] || fail "tray status: $(status)"
badge=$(tray_call /StatusNotifierItem org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem AttentionIconPixmap)
grep -q '^(<\[(32, 32, \[byte' <<<"$badge" || fail "no attention icon: ${badge:0:200}"

# The fake server numbers notifications; a replacement keeps the number it replaces.
wait_until 10 bash -c "[ \$(grep -c '^notify' '$ZARNU_WORK/notifications.out') -ge 3 ]" || true
launch=$(grep -P '^notify\t\d+\tZarnu\tIris · Launch\t' "$ZARNU_WORK/notifications.out" | cut -f2 | sort -u)
[ "$(wc -l <<<"$launch")" = 1 ] || fail "the burst was not one notification: $(cat "$ZARNU_WORK/notifications.out")"
[ "$(grep -P '^notify\t' "$ZARNU_WORK/notifications.out" | grep 'Iris · Launch' | tail -n1 | cut -f5)" = third ] ||
  fail "the notification does not show the latest reply: $(cat "$ZARNU_WORK/notifications.out")"
budget=$(grep -P '^notify\t\d+\tZarnu\tMax · Budget\t' "$ZARNU_WORK/notifications.out" | cut -f2 | sort -u)
[ -n "$budget" ] && [ "$budget" != "$launch" ] || fail "the other chat shares a notification"

gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method example.zarnu.TestNotifications.InvokeAction "$launch" default >/dev/null
wait_until 20 find_window "notify·activated" || fail "the page did not hear the activation ('$(window_title)')"
[ "$(window_title)" = "notify·activated=chat:c1" ] || fail "activation: $(window_title)"
wait_until 10 window_is viewable || fail "the window did not come up"
wait_until 10 bash -c "[ \"\$(gdbus call --session --dest $(tray_name) --object-path /StatusNotifierItem \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Status)\" = \"(<'Active'>,)\" ]" ||
  fail "the attention stayed on with the window focused: $(status)"
stop_app
kill "$server"
echo "notifications: ok"
